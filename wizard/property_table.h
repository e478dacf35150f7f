#pragma once
// Property tables: engineering data (fluid curves, primary-element constants, material
// expansion coefficients, pipe schedules, sensor coefficients) kept in plain text files,
// one file per table, named <folder><table name>.txt.
//
// File format. Bytes 0x20-0x7E and 0xB2/0xB3 (superscript two and three) are field
// characters; 0xFF or the end of the file ends the data; every other byte separates fields.
// Fields are lower-cased as they are read. A file holds "version:" and "name:" keyword
// fields, then sections: a "property:" field naming the section, up to three column
// headers (fields holding a colon; what follows the colon is the column's unit) and the
// values, row after row.
//
// A table is short-lived: construct it, Load a table name, query it, destroy it. Every
// failure is thrown as CDatabaseException (by value) whose message names the table's class.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/stringx.h"
#include "framework/archive/runtime_class.h"

// Ids of the string-table texts that name sections, row labels and values of the tables.
namespace table_strings {
constexpr unsigned kVaporViscosity = 35000;
constexpr unsigned kLiquidViscosity = 35001;
constexpr unsigned kLiquidDensity = 35002;
constexpr unsigned kPipeSchedule = 35003;
constexpr unsigned kFixedProperties = 35004;
constexpr unsigned kElementConfiguration = 35006;
constexpr unsigned kReynoldsExponent = 35007;
constexpr unsigned kVersion = 35008;
constexpr unsigned kName = 35009;
constexpr unsigned kExpansionCoefficient = 35010;
constexpr unsigned kR1 = 35011;
constexpr unsigned kR2 = 35012;
constexpr unsigned kLiquid = 35013;
constexpr unsigned kGas = 35014;
constexpr unsigned kSteam = 35015;
constexpr unsigned kPitot = 35016;
constexpr unsigned kXyUnits = 35017;
constexpr unsigned kMolecularWeight = 35018;
constexpr unsigned kSensorConfiguration = 36192;
constexpr unsigned kFirstSensorRowLabel = 36193;  // "segment 1(limit)"; 35 labels in row order
}  // namespace table_strings

// Reads a table file field by field (see the format above). The file is open only between
// Open and Close.
class CTableReader {
 public:
  enum class OpenMode { kReadOnly, kReadWrite };

  static constexpr size_t kBlockSize = 500;
  static constexpr unsigned char kEndOfData = 0xFF;

  CTableReader() = default;
  ~CTableReader();
  CTableReader(const CTableReader&) = delete;
  CTableReader& operator=(const CTableReader&) = delete;

  void SetPath(const std::string& path) { m_path = path; }
  const std::string& GetPath() const { return m_path; }

  // False when the path is empty or the file cannot be opened. A successful open reads the
  // first block. With createIfMissing a file that cannot be opened is created (empty, no
  // block read; ReadField then answers false at once).
  bool Open(OpenMode mode, bool createIfMissing);
  // The next field. Answers true with the field (possibly empty: a file that begins with
  // separators gives an empty first field) while data is left; the call after the last
  // field answers false with an empty text.
  bool ReadField(std::string& field);
  void Close();
  // Sets the open file's length to 0 / moves to its start. False when no file is open or
  // the system refuses.
  bool Truncate();
  bool Rewind();
  // True when a read from the file failed (the data then ends where the failure came).
  bool ReadFailed() const { return m_readFailed; }

  // The names (cut at their last '.') of the regular files in folder whose names end with
  // extension (".txt"), compared without regard to case, sorted by name without regard to
  // case. Answers 0 with the array filled, or -1 (array empty) when nothing matched or the
  // folder cannot be read.
  static short ListFiles(std::vector<std::string>& names, const std::string& folder,
                         const std::string& extension);

  static bool IsFieldCharacter(unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || c == 0xB2 || c == 0xB3;
  }

 private:
  void ReadBlock();
  // The byte at the read position, reading the next block first when the block is used up.
  unsigned char Current();

  std::string m_path;
  bool m_endOfData = false;
  int m_fd = -1;
  bool m_blockRead = false;
  bool m_readFailed = false;
  unsigned char m_block[kBlockSize + 1] = {};
  size_t m_position = 0;
  size_t m_dataEnd = 0;
};

// One row of a section: up to three value texts.
class CTableRow : public CObject {
  KIV_DECLARE_DYNAMIC(CTableRow)
 public:
  CStringX m_values[3];
};

// One section: up to three column headers (empty beyond the column count) and its rows.
class CTableSection : public CObject {
  KIV_DECLARE_DYNAMIC(CTableSection)
 public:
  CStringX m_headers[3];
  std::vector<CTableRow> m_rows;
};

// The language of the resource library's texts, as its GetLanguage export reports it. The
// unit checks are strict only for 14 (the English texts): under another language a table may
// name its units in that language. The application installs the library's answer; without
// a source the answer is 14.
void SetResourceLanguageSource(std::function<int()> source);
int ResourceLanguage();

// Unit checks of table columns (units already in canonical form, see
// CDatabase::CanonicalUnit): true for one of the kind's unit names, false for an empty
// text; any other text passes only when the resource language is not 14.
bool IsLengthUnit(const std::string& unit);
bool IsTemperatureUnit(const std::string& unit);
bool IsViscosityUnit(const std::string& unit);
bool IsDensityUnit(const std::string& unit);

class CDatabase : public CObject {
  KIV_DECLARE_DYNAMIC(CDatabase)
 public:
  ~CDatabase() override;
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Reads <folder><tableName>.txt (the name is matched without regard to case when no file
  // of that exact name exists), replacing whatever an earlier Load read, then runs the
  // table kind's checks (Validate). Answers Validate's result, 0. Throws
  // CDatabaseException: "<class>: Exception in record <tableName>" when the folder is
  // empty or the file cannot be opened or read; the checks' own forms otherwise.
  uint16_t Load(const std::string& tableName);

  // The check of a freshly loaded table; throws CDatabaseException when the file does not
  // hold what its kind needs. The base accepts everything (0).
  virtual uint16_t Validate();

  // Rows of a section; 0 when it is missing.
  uint16_t GetRowCount(unsigned sectionId) const;

  // Row getters. Numbers are read from the start of the cell (exponent "e" or "d", 0 when
  // the cell does not begin with a number). They throw CDatabaseException (file, section)
  // when the section is missing or has no such row, and answer 0 otherwise.
  short GetValue(unsigned sectionId, uint16_t row, CStringX& text, double& number) const;
  short GetTextPair(unsigned sectionId, uint16_t row, CStringX& text1, CStringX& text2) const;
  short GetTextTriple(unsigned sectionId, uint16_t row, CStringX& text1, CStringX& text2,
                      CStringX& text3) const;
  short GetValuePair(unsigned sectionId, uint16_t row, CStringX& text, double& number2,
                     double& number3) const;
  short GetNumberPair(unsigned sectionId, uint16_t row, double& number1, double& number2) const;
  short GetNumberTriple(unsigned sectionId, uint16_t row, double& number1, double& number2,
                        double& number3) const;

  // The canonical units of columns 1 and 2; answers 0 with the outputs untouched when the
  // section is missing, 1 otherwise.
  short GetUnits(unsigned sectionId, CStringX& unit1, CStringX& unit2) const;

  short GetVersion(CStringX& text) const;
  short GetName(CStringX& text) const;

  // The names of the tables in the folder ("*.txt", extension and sort order without regard
  // to case). 0 when at least one was found, -1 (array empty) otherwise.
  short ListTables(std::vector<std::string>& names) const;
  // Every section name, in name order.
  void ListSections(std::vector<std::string>& names) const;
  // True when the folder holds a table of that name (compared without regard to case).
  bool TableExists(const std::string& tableName) const;

  // The number syntax of numeric cells: 1 to 20 characters after trimming, an optional sign
  // and point, an exponent "e" or "d" with at most two digits after its leading zeros.
  static bool IsNumber(const std::string& text);
  // Double quotes become blanks, then blanks are cut from both ends; true when something
  // is left.
  static bool CleanField(std::string& text);
  // Rewrites the spellings of a few units to the one form the checks know ("lb/ft3" and
  // "lb/ft^3" become "lb/ft³", ...); other texts are left as they are.
  static void CanonicalUnit(std::string& unit);

  const std::string& GetFolder() const { return m_folder.Str(); }
  void SetFolder(const std::string& folder) { m_folder = folder; }
  const std::string& GetFileName() const { return m_fileName.Str(); }

 protected:
  // The folder is the application's setting of that name (e.g. "FluidPath"), empty when
  // there is no application.
  explicit CDatabase(const std::string& folderSetting);
  CDatabase();

  // Splits the open reader's fields into the version, the name and the sections. Table
  // kinds with a different header block override it.
  virtual void ReadTable(CTableReader& reader);

  // A keyword of a table's header block and the member that takes its value.
  struct HeaderKeyword {
    const char* text;
    CStringX* value;
  };
  // Reads a table: the header keywords, each awaited in turn (fields before it are passed
  // over), then the sections. "property: <name>" starts a section; up to maxColumns (1 to
  // 3) fields with a colon name its columns, and its values then fill rows of that many
  // columns until the next "property:".
  void ReadKeywordsAndSections(CTableReader& reader, std::initializer_list<HeaderKeyword> keywords,
                               int maxColumns);
  // Clears what a Load fills, before it reads.
  virtual void ResetContents();

  // Common checks of every kind: version exactly 1, name not empty.
  void CheckVersionAndName() const;
  // The common checks of a table of rows: version and name, both units of the section of
  // the kind isUnit accepts (else the units error) and at least one row. Answers the rows.
  uint16_t CheckUnitsAndRows(unsigned sectionId, bool (*isUnit)(const std::string&)) const;

  // A section by string id, or nullptr.
  const CTableSection* FindSection(unsigned sectionId) const;
  // The row, or a CDatabaseException (file, section) when section or row is missing.
  const CTableRow& RowOf(unsigned sectionId, uint16_t row) const;
  // Puts a section under its name, replacing one of the same name.
  void StoreSection(const std::string& name, std::unique_ptr<CTableSection> section);
  void DeleteSections();

  // The value of a keyword field: the text after its first colon, cleaned.
  static std::string KeywordValue(const std::string& field);
  // Lower-cases a field as the reader delivers it (ASCII letters only).
  static void LowerField(std::string& field);
  // Loads a string-table text.
  static std::string Text(unsigned id);

  std::map<std::string, std::unique_ptr<CTableSection>> m_sections;
  std::unique_ptr<CTableReader> m_reader;
  CStringX m_folder;
  CStringX m_fileName;
  CStringX m_version;
  CStringX m_name;
};
