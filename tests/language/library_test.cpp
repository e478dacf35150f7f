// Loading libLanguage.so by name and its string lookup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "framework/language_library.h"
#include "test_app.h"

namespace kiv {
namespace {

// Load() with no path finds libLanguage.so by its name; this library reports language 14 and
// version 2.
TEST(LanguageLibraryTest, LoadsByNameAndAnswersLanguageAndVersion) {
  LanguageLibrary library;
  ASSERT_TRUE(library.Load()) << library.error().toStdString();
  EXPECT_TRUE(library.path().endsWith(QStringLiteral("libLanguage.so")));
  EXPECT_EQ(library.GetLanguage(), 14u);
  EXPECT_EQ(library.GetVersionNumber(), 2u);
}

TEST(LanguageLibraryTest, DocumentTemplateStringIsExact) {
  auto& library = test::Library();
  ASSERT_TRUE(library.IsLoaded());
  // The text begins with a newline and keeps every separator, so the first field is empty.
  EXPECT_EQ(library.LoadString(3),
            "\nKiv\nKiv Device\nKIV Files (*.kiv)\n.kiv\nKiv.Document\nKiv Document");
}

TEST(LanguageLibraryTest, DeviceTypeNames) {
  auto& library = test::Library();
  const char* const names[] = {"Arvo",    "Tamrel",     "Elvix",  "GENERIC",
                               "FENWA 3000", "FENWA Plus", "Velmor", "Brevalt Pressure Transmitter",
                               "NULL"};
  // Ids 32004 to 32012 give the nine device names, ending with the "NULL" entry.
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(library.LoadString(32004 + i), names[i]) << 32004 + i;
}

TEST(LanguageLibraryTest, UnknownIdGivesEmptyText) {
  auto& library = test::Library();
  // Ids 1, 65535 and the largest unsigned value are all absent and give an empty text rather than
  // an error.
  EXPECT_EQ(library.LoadString(1), "");
  EXPECT_EQ(library.LoadString(65535), "");
  EXPECT_EQ(library.LoadString(0xFFFFFFFFu), "");
  EXPECT_TRUE(library.LoadQString(65535).isEmpty());
}

// Trailing spaces are part of these texts and must come back unchanged.
TEST(LanguageLibraryTest, TextsKeepTheirExactSpacing) {
  auto& library = test::Library();
  const struct {
    unsigned id;
    const char* text;
  } cases[] = {
      {59163, "SERIAL OK "},
      {10027, "Serial Bad    "},
      {10028, "No Serial     "},
      {61467, "OK     "},
      {10026, "Bad      "},
      {32053, "Unknown    "},
      {56896, "%1 Failed.  Error Code (%2)."},
      {11, "?????"},
      {100, "OLE 2.0 initialization failed.  Make sure that the OLE libraries are the correct version."},
      {57344, "KIV"},
      {46426, "KIV.CHM"},
      {46427, "/Corvane/Kivora/Device/"},
      {46433, "/Corvane/Kivora/Templates/"},
  };
  for (const auto& c : cases) EXPECT_EQ(library.LoadString(c.id), c.text) << c.id;
}

// LoadString hands out raw Windows-1252 bytes, 0xB0 for ° and 0xB3 for ³, while LoadQString
// decodes the same entries to Unicode.
TEST(LanguageLibraryTest, Windows1252AndQStringLookupsAgree) {
  auto& library = test::Library();
  const struct {
    unsigned id;
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {32656 + 14, "\xB0" "F", "°F"},
      {32656 + 24, "m\xB3/h", "m³/h"},
      {32656 + 62, "g/cm\xB3", "g/cm³"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library.LoadString(c.id), c.cp1252) << c.id;
    EXPECT_EQ(library.LoadQString(c.id), QString::fromUtf8(c.utf8)) << c.id;
  }
}

// After a failed load, every accessor answers with its empty value: 0, an empty string, nullptr, a
// null bitmap or an empty template.
TEST(LanguageLibraryTest, MissingLibraryIsReportedNotFatal) {
  LanguageLibrary library;
  EXPECT_FALSE(library.LoadFile(QStringLiteral("/nonexistent/libLanguage.so")));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_FALSE(library.error().isEmpty());
  EXPECT_EQ(library.GetLanguage(), 0u);
  EXPECT_EQ(library.LoadString(3), "");
  EXPECT_EQ(library.Menu(128), nullptr);
  EXPECT_TRUE(library.Bitmap(62).isNull());
  EXPECT_TRUE(library.DialogTemplate(102).isEmpty());
}

// A file with the right name but no shared-library content is refused.
TEST(LanguageLibraryTest, FileThatIsNotALibraryIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("libLanguage.so"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a shared library");
  file.close();
  LanguageLibrary library;
  EXPECT_FALSE(library.LoadFile(path));
  EXPECT_FALSE(library.IsLoaded());
}

// libm loads as a library but lacks the exports, and the error names the missing GetLanguage.
TEST(LanguageLibraryTest, LibraryWithoutTheExportsIsRefused) {
  LanguageLibrary library;
  EXPECT_FALSE(library.LoadFile(QStringLiteral("libm.so.6")));
  EXPECT_TRUE(library.error().contains(QStringLiteral("GetLanguage"))) << library.error().toStdString();
  EXPECT_FALSE(library.IsLoaded());
}

TEST(LanguageLibraryTest, EnvironmentOverrideIsTriedFirst) {
  // The variable is unset before any assertion, so a failure cannot carry the override into later
  // tests.
  ASSERT_EQ(setenv("KIV_LANGUAGE_LIBRARY", KIV_LANGUAGE_FILE, 1), 0);
  LanguageLibrary library;
  const bool loaded = library.Load();
  const QString path = library.path();
  unsetenv("KIV_LANGUAGE_LIBRARY");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(path, QStringLiteral(KIV_LANGUAGE_FILE));
}

// An override that fails to load is not fatal: the normal search still finds the library.
TEST(LanguageLibraryTest, BrokenOverrideFallsBackToTheSearch) {
  ASSERT_EQ(setenv("KIV_LANGUAGE_LIBRARY", "/nonexistent/libLanguage.so", 1), 0);
  LanguageLibrary library;
  const bool loaded = library.Load();
  unsetenv("KIV_LANGUAGE_LIBRARY");
  EXPECT_TRUE(loaded) << library.error().toStdString();
  EXPECT_EQ(library.GetLanguage(), 14u);
}

TEST(LanguageLibraryTest, CurrentIsClearedWhenItsLibraryUnloads) {
  LanguageLibrary library;
  ASSERT_TRUE(library.Load());
  LanguageLibrary::SetCurrent(&library);
  EXPECT_EQ(LanguageLibrary::Current(), &library);
  // Unloading the current library resets Current() to nullptr.
  library.Unload();
  EXPECT_EQ(LanguageLibrary::Current(), nullptr);
}

}  // namespace
}  // namespace kiv
