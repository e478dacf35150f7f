#pragma once
// The system locale as one of the 50 three-letter language abbreviations whose position
// is the program's language code (platform/system.h holds the table).

#include <QLocale>
#include <string>

// The abbreviation of a locale's language and territory ("fra" for French in France,
// "eng" for English in the United Kingdom); "enu" when the pair is not in the table.
std::string LanguageAbbreviation(const QLocale& locale);
// The language code 0..49 of a locale; 14 ("enu") when it is not in the table.
int LanguageCodeForLocale(const QLocale& locale);
// The code of the system locale.
int SystemLanguageCode();
