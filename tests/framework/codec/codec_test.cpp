#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <string>

#include "framework/locale_language.h"
#include "framework/text_codec.h"
#include "platform/system.h"

TEST(TextCodec, UnitTextsRoundTrip) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"°F", "\xB0" "F"},
      {"m³/h", "m\xB3/h"},
      {"lb/ft²", "lb/ft\xB2"},
      {"€ ‰ ™ Ÿ", "\x80 \x89 \x99 \x9F"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const QString text = QString::fromUtf8(c.utf8);
    EXPECT_EQ(ToWindows1252(text), c.bytes);
    EXPECT_EQ(FromWindows1252(c.bytes), text);
  }
}

TEST(TextCodec, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = FromWindows1252(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(ToWindows1252(text), all);
  // The five undefined bytes decode to the C1 control of the same value.
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(text.at(b).unicode(), b);
  EXPECT_EQ(text.at(0x80).unicode(), 0x20AC);
  EXPECT_EQ(text.at(0x9E).unicode(), 0x017E);
}

TEST(TextCodec, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  EXPECT_EQ(ToWindows1252(QString::fromUtf8("Ω 中 😀 x")), "? ? ? x");
  EXPECT_EQ(ToWindows1252(QString(QChar(0xD800))), "?");  // a lone surrogate
  EXPECT_EQ(ToWindows1252(QString(QChar(0x0080))), "?");  // a C1 control with a defined byte
}

TEST(LocaleLanguage, LocalesMapToTheirAbbreviationAndCode) {
  struct Case {
    const char* locale;
    const char* abbreviation;
    int code;
  };
  const Case cases[] = {
      {"fr_FR", "fra", 19}, {"en_GB", "eng", 7},  {"de_DE", "deu", 24}, {"en_US", "enu", 14},
      {"es_ES", "esn", 42}, {"es_MX", "esm", 41}, {"sv_SE", "sve", 49}, {"af_ZA", "afk", 0},
      {"nb_NO", "nor", 30}, {"nn_NO", "non", 31}, {"pt_BR", "ptb", 32}, {"it_CH", "its", 29},
      {"de_CH", "des", 25}, {"nl_BE", "nlb", 4},  {"fr_CA", "frc", 17}, {"en_NZ", "enz", 12},
      {"zh_CN", "enu", 14}, {"C", "enu", 14},     {"sv_FI", "enu", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(LanguageAbbreviation(locale), c.abbreviation);
    EXPECT_EQ(LanguageCodeForLocale(locale), c.code);
  }
}

TEST(LocaleLanguage, AbbreviationsLookUpCaseInsensitively) {
  EXPECT_EQ(LanguageCodeFromAbbreviation("FRA"), 19);
  EXPECT_EQ(LanguageCodeFromAbbreviation("chs"), 14);
  EXPECT_EQ(LanguageCodeFromAbbreviation(""), 14);
  EXPECT_EQ(LanguageCodeFromAbbreviation("sveX"), 49);  // only three characters count
  for (int code = 0; code < kLanguageCount; ++code) {
    EXPECT_EQ(LanguageCodeFromAbbreviation(kLanguageAbbreviations[code]), code);
  }
}
