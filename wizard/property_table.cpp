#include "wizard/property_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/exceptions.h"
#include "core/host.h"
#include "core/number_text.h"

KIV_IMPLEMENT_DYNAMIC(CTableRow, CObject, 0xFFFF)
KIV_IMPLEMENT_DYNAMIC(CTableSection, CObject, 0xFFFF)
KIV_IMPLEMENT_DYNAMIC(CDatabase, CObject, 0xFFFF)

namespace {

// Unit names of the string table.
constexpr unsigned kStrUnitC = 142;
constexpr unsigned kStrUnitF = 143;
constexpr unsigned kStrUnitK = 144;
constexpr unsigned kStrUnitLbPerFtSec = 145;
constexpr unsigned kStrUnitR = 146;
constexpr unsigned kStrUnitLbmolPerFtCaret3 = 147;
constexpr unsigned kStrUnitLbPerFtCaret3 = 149;
constexpr unsigned kStrUnitLbmolPerFtCubed = 150;
constexpr unsigned kStrUnitGPerCmCaret3 = 151;
constexpr unsigned kStrUnitKgPerMCaret3 = 152;
constexpr unsigned kStrUnitLbmolPerFt3 = 153;
constexpr unsigned kStrUnitLbPerFt3 = 154;
constexpr unsigned kStrUnitGPerCm3 = 155;
constexpr unsigned kStrUnitKgPerM3 = 156;
constexpr unsigned kStrUnitCPs = 32710;
constexpr unsigned kStrUnitM = 32713;
constexpr unsigned kStrUnitCm = 32714;
constexpr unsigned kStrUnitMm = 32715;
constexpr unsigned kStrUnitIn = 32716;
constexpr unsigned kStrUnitFt = 32717;
constexpr unsigned kStrUnitGPerCmCubed = 32718;
constexpr unsigned kStrUnitKgPerL = 32719;
constexpr unsigned kStrUnitKgPerMCubed = 32720;
constexpr unsigned kStrUnitLbPerFtCubed = 32721;
constexpr unsigned kStrUnitLbPerGal = 32722;
constexpr unsigned kStrUnitSg4C = 32723;
constexpr unsigned kStrUnitSg60F = 32724;
constexpr unsigned kStrUnitSg68F = 32725;
constexpr unsigned kStrUnitSg59F = 32726;
constexpr unsigned kStrUnitCp = 32756;
constexpr unsigned kStrUnitP = 32759;

// The language of the English resource texts.
constexpr int kEnglishLanguage = 14;

std::function<int()>& LanguageSource() {
  static std::function<int()> source;
  return source;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool UnitMatches(const std::string& unit, std::initializer_list<unsigned> ids) {
  if (unit.empty()) return false;
  for (unsigned id : ids) {
    if (unit == LowerAscii(Host().LoadString(id))) return true;
  }
  return ResourceLanguage() != kEnglishLanguage;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return LowerAscii(text.substr(text.size() - suffix.size())) == LowerAscii(suffix);
}

// The folder as a directory name: the settings end with '/', a folder typed without it is
// taken as the same folder.
std::string AsDirectory(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Trimmed(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The path of the regular file in directory whose name equals fileName without regard to
// case (the first by name when several do); empty when there is none.
std::string FindFileNoCase(const std::string& directory, const std::string& fileName) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return std::string();
  std::vector<std::string> matches;
  const std::string wanted = LowerAscii(fileName);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    if (LowerAscii(file) == wanted && IsRegularFile(directory + file)) matches.push_back(file);
  }
  ::closedir(dir);
  if (matches.empty()) return std::string();
  return directory + *std::min_element(matches.begin(), matches.end());
}

// Where a table file holds a byte that splits fields without being meant to (anything that
// is neither a table character nor a TAB or line break before the end of the data): a
// sentence naming its line and value for the load error, or "" for a clean file.
std::string StrayByteDetail(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  long line = 1;
  unsigned char block[4096];
  std::string detail;
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && detail.empty(); ++i) {
      const unsigned char c = block[i];
      if (c == CTableReader::kEndOfData) {
        ::close(fd);
        return detail;
      }
      if (c == '\n') ++line;
      if (CTableReader::IsFieldCharacter(c) || c == '\t' || c == '\r' || c == '\n') continue;
      static const char kHex[] = "0123456789ABCDEF";
      detail = std::string(". Line ") + std::to_string(line) + " holds the byte 0x" + kHex[c >> 4] +
               kHex[c & 15] +
               ", which a table does not read as text: save the file as Windows-1252 (ANSI) text";
    }
    if (!detail.empty()) break;
  }
  ::close(fd);
  return detail;
}

// Parser states of the table grammar.
// Where the section reader stands: before the first section, among a section's column
// headers, or among its values.
enum class SectionState { kFirstSection, kHeader, kValue };

}  // namespace

// ---------------------------------------------------------------------------------------
// CTableReader

CTableReader::~CTableReader() { Close(); }

bool CTableReader::Open(OpenMode mode, bool createIfMissing) {
  Close();
  if (m_path.empty()) return false;
  const int access = mode == OpenMode::kReadOnly ? O_RDONLY : O_RDWR;
  m_fd = ::open(m_path.c_str(), access | O_CLOEXEC);
  if (m_fd >= 0) {
    ReadBlock();
    return true;
  }
  if (createIfMissing) {
    m_fd = ::open(m_path.c_str(), access | O_CREAT | O_CLOEXEC, 0666);
    return m_fd >= 0;
  }
  return false;
}

void CTableReader::ReadBlock() {
  size_t count = 0;
  while (count < kBlockSize) {
    const ssize_t got = ::read(m_fd, m_block + count, kBlockSize - count);
    if (got > 0) {
      count += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      if (got < 0) m_readFailed = true;
      break;
    }
  }
  m_position = 0;
  m_dataEnd = count;
  // A short block is the last one: the end mark behind it makes the end of the file look
  // like a 0xFF byte, so the field scanner has one condition to stop on.
  if (count < kBlockSize) m_block[m_dataEnd++] = kEndOfData;
  m_blockRead = true;
}

unsigned char CTableReader::Current() {
  if (m_position >= m_dataEnd) ReadBlock();
  return m_block[m_position];
}

bool CTableReader::ReadField(std::string& field) {
  field.clear();
  if (!m_blockRead || m_fd < 0 || m_endOfData) {
    m_endOfData = false;
    return false;
  }
  unsigned char c = Current();
  if (c == kEndOfData) {
    m_endOfData = true;
    return true;
  }
  while (IsFieldCharacter(c)) {
    field.push_back(static_cast<char>(c));
    ++m_position;
    c = Current();
  }
  while (c != kEndOfData && !IsFieldCharacter(c)) {
    ++m_position;
    c = Current();
  }
  if (c == kEndOfData) m_endOfData = true;
  return true;
}

void CTableReader::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_blockRead = false;
  m_endOfData = false;
  m_position = 0;
  m_dataEnd = 0;
}

bool CTableReader::Truncate() { return m_fd >= 0 && ::ftruncate(m_fd, 0) == 0; }

bool CTableReader::Rewind() { return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_SET) == 0; }

short CTableReader::ListFiles(std::vector<std::string>& names, const std::string& folder,
                              const std::string& extension) {
  names.clear();
  const std::string directory = AsDirectory(folder);
  if (directory.empty()) return -1;
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return -1;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    if (!EndsWithNoCase(file, extension) || !IsRegularFile(directory + file)) continue;
    std::string name = file.substr(0, file.rfind('.'));
    // A file named only ".txt" has no table name to offer.
    if (!name.empty()) names.push_back(std::move(name));
  }
  ::closedir(dir);
  // Sorting by name makes a stored choice index select the same table on every machine.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = LowerAscii(a);
    const std::string lb = LowerAscii(b);
    return la != lb ? la < lb : a < b;
  });
  return names.empty() ? -1 : 0;
}

// ---------------------------------------------------------------------------------------
// Resource language and unit checks

void SetResourceLanguageSource(std::function<int()> source) { LanguageSource() = std::move(source); }

int ResourceLanguage() {
  const auto& source = LanguageSource();
  return source ? source() : kEnglishLanguage;
}

bool IsLengthUnit(const std::string& unit) {
  return UnitMatches(unit, {kStrUnitIn, kStrUnitM, kStrUnitCm, kStrUnitMm, kStrUnitFt});
}

bool IsTemperatureUnit(const std::string& unit) {
  return UnitMatches(unit, {kStrUnitF, kStrUnitK, kStrUnitR, kStrUnitC});
}

bool IsViscosityUnit(const std::string& unit) {
  return UnitMatches(unit, {kStrUnitLbPerFtSec, kStrUnitP, kStrUnitCp, kStrUnitCPs});
}

bool IsDensityUnit(const std::string& unit) {
  return UnitMatches(
      unit, {kStrUnitLbmolPerFtCaret3, kStrUnitLbmolPerFtCubed, kStrUnitLbmolPerFt3,
             kStrUnitLbPerFtCubed, kStrUnitLbPerFtCaret3, kStrUnitLbPerFt3, kStrUnitGPerCmCubed,
             kStrUnitGPerCmCaret3, kStrUnitGPerCm3, kStrUnitKgPerL, kStrUnitKgPerMCubed,
             kStrUnitKgPerMCaret3, kStrUnitKgPerM3, kStrUnitLbPerGal, kStrUnitSg4C, kStrUnitSg60F,
             kStrUnitSg68F, kStrUnitSg59F});
}

// ---------------------------------------------------------------------------------------
// CDatabase

CDatabase::CDatabase() : m_reader(std::make_unique<CTableReader>()) {}

CDatabase::CDatabase(const std::string& folderSetting) : CDatabase() {
  if (Host().HasApplication()) m_folder = Host().OptionString(folderSetting, "");
}

CDatabase::~CDatabase() { DeleteSections(); }

void CDatabase::DeleteSections() { m_sections.clear(); }

std::string CDatabase::Text(unsigned id) { return Host().LoadString(id); }

void CDatabase::LowerField(std::string& field) { field = LowerAscii(std::move(field)); }

bool CDatabase::CleanField(std::string& text) {
  std::replace(text.begin(), text.end(), '"', ' ');
  text = Trimmed(text);
  return !text.empty();
}

std::string CDatabase::KeywordValue(const std::string& field) {
  const size_t colon = field.find(':');
  std::string value = colon == std::string::npos ? std::string() : field.substr(colon + 1);
  CleanField(value);
  return value;
}

void CDatabase::ResetContents() {
  DeleteSections();
  m_version.Empty();
  m_name.Empty();
}

uint16_t CDatabase::Load(const std::string& tableName) {
  if (m_folder.IsEmpty()) throw CDatabaseException(this, tableName);
  const std::string directory = AsDirectory(m_folder.Str());
  std::string path = directory + tableName + ".txt";
  // Table names are matched without regard to case, as on the systems the files come from.
  if (!IsRegularFile(path)) path = FindFileNoCase(directory, tableName + ".txt");
  if (!IsRegularFile(path)) throw CDatabaseException(this, tableName);

  ResetContents();
  m_reader->SetPath(path);
  if (!m_reader->Open(CTableReader::OpenMode::kReadOnly, false)) {
    throw CDatabaseException(this, tableName);
  }
  try {
    ReadTable(*m_reader);
    m_reader->Close();
    // A file that could not be read to its end would be judged on a part of its data.
    if (m_reader->ReadFailed()) {
      ResetContents();
      throw CDatabaseException(this, tableName);
    }
    m_fileName = tableName;
    return Validate();
  } catch (CDatabaseException& e) {
    m_reader->Close();
    // A header typed as "kg/m³" in a UTF-8 editor is split at the byte 0xC2, and the check
    // that then fails speaks of units; the stray byte is what the user has to change.
    e.AppendDetail(StrayByteDetail(path));
    throw;
  }
}

void CDatabase::ReadTable(CTableReader& reader) {
  ReadKeywordsAndSections(reader, {{"version:", &m_version}, {"name:", &m_name}}, 3);
}

void CDatabase::ReadKeywordsAndSections(CTableReader& reader,
                                        std::initializer_list<HeaderKeyword> keywords,
                                        int maxColumns) {
  const HeaderKeyword* nextKeyword = keywords.begin();
  SectionState state = SectionState::kFirstSection;
  int header = 0;  // the column header awaited in kHeader
  std::string sectionName;
  std::unique_ptr<CTableSection> section;
  int columns = 0;
  CTableRow row;
  int valueIndex = 0;  // the cell awaited in kValue

  const auto beginSection = [&](const std::string& field) {
    if (section) StoreSection(sectionName, std::move(section));
    sectionName = KeywordValue(field);
    section = std::make_unique<CTableSection>();
    columns = 0;
    header = 0;
    state = SectionState::kHeader;
  };
  const auto value = [&](int index, std::string field) {
    CleanField(field);
    row.m_values[index] = field;
    valueIndex = index + 1;
    if (columns == valueIndex) {
      section->m_rows.push_back(row);
      row = CTableRow();
      valueIndex = 0;
    }
    state = SectionState::kValue;
  };

  std::string field;
  while (reader.ReadField(field)) {
    LowerField(field);
    if (field.empty()) continue;
    if (nextKeyword != keywords.end()) {
      if (field.find(nextKeyword->text) != std::string::npos) {
        *nextKeyword->value = KeywordValue(field);
        ++nextKeyword;
      }
      continue;
    }
    const bool hasColon = field.find(':') != std::string::npos;
    switch (state) {
      case SectionState::kFirstSection:
        if (field.find("property:") != std::string::npos) beginSection(field);
        break;
      case SectionState::kHeader:
        if (hasColon) {
          section->m_headers[header] = KeywordValue(field);
          columns = ++header;
          if (header == maxColumns) state = SectionState::kValue;
        } else if (header > 0) {
          value(0, field);
        }
        break;
      case SectionState::kValue:
        if (valueIndex == 0 && field.find("property:") != std::string::npos) {
          beginSection(field);
        } else {
          value(valueIndex, field);
        }
        break;
    }
  }
  if (section) StoreSection(sectionName, std::move(section));
}

void CDatabase::StoreSection(const std::string& name, std::unique_ptr<CTableSection> section) {
  m_sections[name] = std::move(section);
}

uint16_t CDatabase::Validate() { return 0; }

void CDatabase::CheckVersionAndName() const {
  if (CStringX().Evaluate(m_version.Str()) != 1.0) {
    throw CDatabaseException(this, m_fileName.Str(), table_strings::kVersion);
  }
  if (m_name.IsEmpty()) throw CDatabaseException(this, m_fileName.Str(), table_strings::kName);
}

uint16_t CDatabase::CheckUnitsAndRows(unsigned sectionId, bool (*isUnit)(const std::string&)) const {
  CheckVersionAndName();
  CStringX unit1;
  CStringX unit2;
  GetUnits(sectionId, unit1, unit2);
  if (!isUnit(unit1.Str()) || !isUnit(unit2.Str())) {
    throw CDatabaseException(this, m_fileName.Str(), sectionId, table_strings::kXyUnits, 0);
  }
  const uint16_t rows = GetRowCount(sectionId);
  if (rows == 0) throw CDatabaseException(this, m_fileName.Str(), sectionId);
  return rows;
}

const CTableSection* CDatabase::FindSection(unsigned sectionId) const {
  const auto it = m_sections.find(Text(sectionId));
  return it == m_sections.end() ? nullptr : it->second.get();
}

const CTableRow& CDatabase::RowOf(unsigned sectionId, uint16_t row) const {
  const CTableSection* section = FindSection(sectionId);
  if (!section || row >= section->m_rows.size()) {
    throw CDatabaseException(this, m_fileName.Str(), sectionId);
  }
  return section->m_rows[row];
}

uint16_t CDatabase::GetRowCount(unsigned sectionId) const {
  const CTableSection* section = FindSection(sectionId);
  if (!section) return 0;
  return static_cast<uint16_t>(std::min<size_t>(section->m_rows.size(), UINT16_MAX));
}

short CDatabase::GetValue(unsigned sectionId, uint16_t row, CStringX& text, double& number) const {
  const CTableRow& r = RowOf(sectionId, row);
  text = r.m_values[0];
  number = ReadLeadingNumber(r.m_values[1].Str());
  return 0;
}

short CDatabase::GetTextPair(unsigned sectionId, uint16_t row, CStringX& text1,
                             CStringX& text2) const {
  const CTableRow& r = RowOf(sectionId, row);
  text1 = r.m_values[0];
  text2 = r.m_values[1];
  return 0;
}

short CDatabase::GetTextTriple(unsigned sectionId, uint16_t row, CStringX& text1, CStringX& text2,
                               CStringX& text3) const {
  const CTableRow& r = RowOf(sectionId, row);
  text1 = r.m_values[0];
  text2 = r.m_values[1];
  text3 = r.m_values[2];
  return 0;
}

short CDatabase::GetValuePair(unsigned sectionId, uint16_t row, CStringX& text, double& number2,
                              double& number3) const {
  const CTableRow& r = RowOf(sectionId, row);
  text = r.m_values[0];
  number2 = ReadLeadingNumber(r.m_values[1].Str());
  number3 = ReadLeadingNumber(r.m_values[2].Str());
  return 0;
}

short CDatabase::GetNumberPair(unsigned sectionId, uint16_t row, double& number1,
                               double& number2) const {
  const CTableRow& r = RowOf(sectionId, row);
  number1 = ReadLeadingNumber(r.m_values[0].Str());
  number2 = ReadLeadingNumber(r.m_values[1].Str());
  return 0;
}

short CDatabase::GetNumberTriple(unsigned sectionId, uint16_t row, double& number1,
                                 double& number2, double& number3) const {
  const CTableRow& r = RowOf(sectionId, row);
  number1 = ReadLeadingNumber(r.m_values[0].Str());
  number2 = ReadLeadingNumber(r.m_values[1].Str());
  number3 = ReadLeadingNumber(r.m_values[2].Str());
  return 0;
}

short CDatabase::GetUnits(unsigned sectionId, CStringX& unit1, CStringX& unit2) const {
  const CTableSection* section = FindSection(sectionId);
  if (!section) return 0;
  const auto unitOf = [](const std::string& header) {
    const size_t colon = header.find(':');
    std::string unit = colon == std::string::npos ? header : header.substr(colon + 1);
    CleanField(unit);
    CanonicalUnit(unit);
    return unit;
  };
  unit1 = unitOf(section->m_headers[0].Str());
  unit2 = unitOf(section->m_headers[1].Str());
  return 1;
}

void CDatabase::CanonicalUnit(std::string& unit) {
  struct Form {
    const char* text;
    unsigned id;
  };
  static const Form kForms[] = {
      {"in", kStrUnitIn},
      {"ft", kStrUnitFt},
      {"lb/ft*sec", kStrUnitLbPerFtSec},
      {"lbmol/ft^3", kStrUnitLbmolPerFtCaret3},
      {"lbmol/ft\xB3", kStrUnitLbmolPerFtCaret3},
      {"lbmol/ft3", kStrUnitLbmolPerFtCaret3},
      {"lb/ft^3", kStrUnitLbPerFtCubed},
      {"lb/ft\xB3", kStrUnitLbPerFtCubed},
      {"lb/ft3", kStrUnitLbPerFtCubed},
      // The metric density spellings the table check admits, brought to the forms the
      // density fit converts (it knows only these), so a table that loads can be fitted.
      {"g/cm^3", kStrUnitGPerCmCubed},
      {"g/cm3", kStrUnitGPerCmCubed},
      {"kg/m^3", kStrUnitKgPerMCubed},
      {"kg/m3", kStrUnitKgPerMCubed},
  };
  for (const Form& form : kForms) {
    if (unit == form.text) {
      unit = Text(form.id);
      return;
    }
  }
}

short CDatabase::GetVersion(CStringX& text) const {
  text = m_version;
  return 0;
}

short CDatabase::GetName(CStringX& text) const {
  text = m_name;
  return 0;
}

short CDatabase::ListTables(std::vector<std::string>& names) const {
  if (m_folder.IsEmpty()) return -1;
  return CTableReader::ListFiles(names, m_folder.Str(), ".txt");
}

void CDatabase::ListSections(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& [name, section] : m_sections) names.push_back(name);
}

bool CDatabase::TableExists(const std::string& tableName) const {
  std::vector<std::string> names;
  if (ListTables(names) != 0) return false;
  const std::string wanted = LowerAscii(tableName);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return LowerAscii(name) == wanted; });
}

bool CDatabase::IsNumber(const std::string& input) {
  const std::string text = Trimmed(input);
  if (text.empty() || text.size() > 20) return false;
  enum { S0, S1, S2, S3, S4 } state = S0;
  bool sign = false;
  bool point = false;
  int exponentDigits = 0;
  for (char raw : text) {
    const char c = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 'a' + 'A') : raw;
    const bool digit = c >= '0' && c <= '9';
    switch (state) {
      case S0:
        if (c == '+' || c == '-') {
          if (sign || point) return false;
          sign = true;
        } else if (c == '.') {
          if (point) return false;
          point = true;
        } else if (c == 'D' || c == 'E') {
          if (point) return false;
          state = S2;
        } else if (digit) {
          state = S1;
        } else {
          return false;
        }
        break;
      case S1:
        if (c == '.') {
          if (point) return false;
          point = true;
        } else if (c == 'D' || c == 'E') {
          state = S2;
        } else if (!digit) {
          return false;
        }
        break;
      case S2:
        if (c == '+' || c == '-' || c == '0') {
          state = S3;
        } else if (digit) {
          exponentDigits = 1;
          state = S4;
        } else {
          return false;
        }
        break;
      case S3:
        if (c == '0') {
        } else if (digit) {
          ++exponentDigits;
          state = S4;
        } else {
          return false;
        }
        break;
      case S4:
        if (!digit) return false;
        ++exponentDigits;
        break;
    }
  }
  return state == S1 || state == S3 || (state == S4 && exponentDigits <= 2);
}
