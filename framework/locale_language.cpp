#include "framework/locale_language.h"

#include "platform/system.h"

namespace {

struct LocaleAbbreviation {
  QLocale::Language language;
  QLocale::Territory territory;
  const char* abbreviation;
};

// Each abbreviation names one language in one territory; a language spoken in a
// territory that has no abbreviation of its own is not in the table.
constexpr LocaleAbbreviation kTable[] = {
    {QLocale::Afrikaans, QLocale::SouthAfrica, "afk"},
    {QLocale::Basque, QLocale::Spain, "euq"},
    {QLocale::Catalan, QLocale::Spain, "cat"},
    {QLocale::Danish, QLocale::Denmark, "dan"},
    {QLocale::Dutch, QLocale::Belgium, "nlb"},
    {QLocale::Dutch, QLocale::Netherlands, "nld"},
    {QLocale::English, QLocale::Australia, "ena"},
    {QLocale::English, QLocale::UnitedKingdom, "eng"},
    {QLocale::English, QLocale::Canada, "enc"},
    {QLocale::English, QLocale::Bahamas, "enb"},  // the Caribbean
    {QLocale::English, QLocale::Barbados, "enb"},
    {QLocale::English, QLocale::TrinidadAndTobago, "enb"},
    {QLocale::English, QLocale::Ireland, "eni"},
    {QLocale::English, QLocale::Jamaica, "enj"},
    {QLocale::English, QLocale::NewZealand, "enz"},
    {QLocale::English, QLocale::SouthAfrica, "ens"},
    {QLocale::English, QLocale::UnitedStates, "enu"},
    {QLocale::Finnish, QLocale::Finland, "fin"},
    {QLocale::French, QLocale::Belgium, "frb"},
    {QLocale::French, QLocale::Canada, "frc"},
    {QLocale::French, QLocale::Luxembourg, "frl"},
    {QLocale::French, QLocale::France, "fra"},
    {QLocale::French, QLocale::Switzerland, "frs"},
    {QLocale::German, QLocale::Austria, "dea"},
    {QLocale::German, QLocale::Liechtenstein, "dec"},
    {QLocale::German, QLocale::Luxembourg, "del"},
    {QLocale::German, QLocale::Germany, "deu"},
    {QLocale::German, QLocale::Switzerland, "des"},
    {QLocale::Icelandic, QLocale::Iceland, "isl"},
    {QLocale::Indonesian, QLocale::Indonesia, "ind"},
    {QLocale::Italian, QLocale::Italy, "ita"},
    {QLocale::Italian, QLocale::Switzerland, "its"},
    {QLocale::NorwegianBokmal, QLocale::Norway, "nor"},
    {QLocale::NorwegianNynorsk, QLocale::Norway, "non"},
    {QLocale::Portuguese, QLocale::Brazil, "ptb"},
    {QLocale::Portuguese, QLocale::Portugal, "ptg"},
    {QLocale::Spanish, QLocale::Argentina, "ess"},
    {QLocale::Spanish, QLocale::Chile, "esl"},
    {QLocale::Spanish, QLocale::Colombia, "eso"},
    {QLocale::Spanish, QLocale::CostaRica, "esc"},
    {QLocale::Spanish, QLocale::DominicanRepublic, "esd"},
    {QLocale::Spanish, QLocale::Ecuador, "esf"},
    {QLocale::Spanish, QLocale::Guatemala, "esg"},
    {QLocale::Spanish, QLocale::Mexico, "esm"},
    {QLocale::Spanish, QLocale::Spain, "esn"},  // the modern sort, the default for Spain
    {QLocale::Spanish, QLocale::Panama, "esa"},
    {QLocale::Spanish, QLocale::Paraguay, "esz"},
    {QLocale::Spanish, QLocale::Peru, "esr"},
    {QLocale::Spanish, QLocale::Uruguay, "esy"},
    {QLocale::Spanish, QLocale::Venezuela, "esv"},
    {QLocale::Swedish, QLocale::Sweden, "sve"},
};

}  // namespace

std::string LanguageAbbreviation(const QLocale& locale) {
  for (const LocaleAbbreviation& entry : kTable) {
    if (entry.language == locale.language() && entry.territory == locale.territory()) {
      return entry.abbreviation;
    }
  }
  return kLanguageAbbreviations[kDefaultLanguageCode];
}

int LanguageCodeForLocale(const QLocale& locale) {
  return LanguageCodeFromAbbreviation(LanguageAbbreviation(locale));
}

int SystemLanguageCode() { return LanguageCodeForLocale(QLocale::system()); }
