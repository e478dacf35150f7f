#pragma once
// Export of a device document's values to a tab-separated text file and import of such a
// file into a new or an existing device document, each through a modal review dialog.
//
// The file (Windows-1252): "DEVICE", TAB, the device type name, CR LF, then one line per
// exported parameter in ascending id (the listed ones, and those the model exports though
// they are not listed, CDevObj::GetExportedUnlisted): display name, TAB, value text, CR
// LF; the written file leaves out the very last character, so its last line ends with CR
// alone.
//
// Reading is by tokens, not lines: a token is a run of bytes other than TAB, CR and LF,
// which separate tokens. A transmitter's tag may hold any byte (a byte 0, a control byte,
// the accented letters and signs of the code page), and the export writes it as the
// document holds it: every byte that is not a separator comes back in its token. A name is
// paired with the next token on its own line; a name that ends its line has no value, so a
// value never comes from the next line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/generic_dialog.h"

class CDevObj;
class CParameterNameIndex;
class CKivDoc;

// The tokens of an import file.
class CImportTokenReader {
 public:
  // The file is read in blocks of this size.
  static constexpr size_t kBlockSize = 500;

  explicit CImportTokenReader(std::string bytes);
  // The next token; false at the end of the data. lineEnded tells whether the separators
  // after it held a line feed (or the data ended there).
  bool NextToken(std::string& token, bool& lineEnded);
  void Rewind() { position_ = 0; }

 private:
  static bool IsTokenByte(unsigned char byte);
  std::string bytes_;
  size_t position_ = 0;
};

using ReviewRow = std::pair<std::string, std::string>;

namespace import_export {
// A row a review lists with its reason: after an import, a row of the file that the
// document does not hold as the file gives it (refused, taken and then changed by another
// row's value, taken as another value, a row whose name is no value of the device or that
// gives no value, a value the file gives as unknown where the document holds one, a value
// in units the file does not give) or, in a new device, a value the file has no row for;
// before an export, a value the file cannot carry.
struct NotImportedRow {
  // "Not Imported ->" (nothing of the row went in), "Read Only ->" (refused: the document
  // cannot take it), "Imported ->" (the value went in and the document holds it
  // otherwise), "Not in File ->" (no row of the file gives it) or "Not Exported ->"; then
  // the name.
  std::string label;
  std::string value;   // the value the file gives, or the document's that it cannot carry
  std::string reason;  // why the document holds something else
  bool operator==(const NotImportedRow&) const = default;
};

// The export text of a device ("DEVICE", TAB, type name, CR LF, then the lines). A value
// the file could not give back as the document holds it is left out and, with notExported,
// listed there: one with a TAB, CR or LF (they part the file's rows and fields), and a
// value whose text is empty though the document holds it (a choice code without a text).
// An empty text is left out unlisted: an import takes the lack of its row as the empty text.
std::string BuildExportText(CDevObj& device, const std::string& typeName,
                            std::vector<NotImportedRow>* notExported = nullptr);
// The review rows of a file: false (no rows) without the DEVICE keyword and a type.
bool ReadReviewRows(const std::string& bytes, std::string& typeName, std::vector<ReviewRow>& rows);

// What an import did.
struct ImportResult {
  // The rows of the file in its order, then the values of a new device the file has no row
  // for.
  std::vector<NotImportedRow> notImported;
  // Of notImported: the rows whose value went in and that the document holds otherwise, and
  // the values the file has no row for (the last ones).
  int importedOtherwise = 0;
  int notInFile = 0;
  // A value marked as a wizard value was written.
  bool wizardValue = false;
  // The rows of the file, as the review lists them before the import.
  int rows = 0;
  // The work the import did, which grows with the rows of the file: the writes of its rows,
  // and how often a parameter was looked at again after a write.
  uint64_t writes = 0;
  uint64_t looks = 0;
};

// A text as a review shows it: every control byte (and a byte that Windows-1252 leaves
// undefined) as its name in angle brackets ("<TAB>", "<NUL>", "<0x81>"), so a value that
// holds one is seen whole.
std::string Visible(const std::string& text);
// The text the review's list shows for a row not imported: label, TAB, value and reason,
// each shown visibly.
std::string ListText(const NotImportedRow& row);

// Imports the file into the device; a row whose value is "?????" (a value the exported
// document did not know) is not written. Rounds over the file until one changes nothing: the
// first writes every row in file order; each later one writes again the rows refused in the
// one before (a value may need another written first: units before values) and the rows
// whose value another row's write changed afterwards (a value that re-derives others after
// they were written), except a row that a later row of the same parameter overwrote. Each
// write is let finish before the next (the device object is polled until it reports it), so
// a change is known with the row that caused it. The import's own notices of failed writes
// and warnings are kept from the device's status sink: what went wrong is listed once, at
// the end. The work grows with the rows of the file times the parameters they name, once per
// row that changes a value. A row refused because its limits are not known names the value
// the file leaves out that they follow (the sensor, the upper range limit): where such rows
// are, each value the file leaves out is tried on an offline copy of the device.
// newDevice: the device is a new one made for the file. An export leaves out an empty text,
// so a listed text value the file does not give is made empty (a new device holds it
// unknown); every value a download sends that no row gives, such a text too (the export
// also leaves out a text it cannot carry), is listed after the file's rows with what the new
// device holds (ImportResult::notInFile).
ImportResult ImportValues(CDevObj& device, const std::string& bytes, bool newDevice = false);
// The same, with the names looked up in an index of the device's names (one kept for a
// device object that imports many files).
ImportResult ImportValues(CDevObj& device, const CParameterNameIndex& names, const std::string& bytes,
                          bool newDevice = false);

// What File > Export writes for a device document: the values its cards accepted
// committed first, then the export text of its device under its type name ("" without a
// device object). The file takes it without its last character. notExported: as for
// BuildExportText.
std::string DocumentExportText(CKivDoc& document, std::vector<NotImportedRow>* notExported = nullptr);

// Writes an export text as the file takes it (without its last character), replacing the
// file in one step; false, with the reason in *error, when it cannot be written (the old
// file is then kept).
bool WriteExportFile(const std::string& path, const std::string& text, std::string* error);

// The device type a file names after its DEVICE keyword; false when it names none.
bool FileDeviceType(const std::string& bytes, std::string& typeName);

// An import of a file into a device document, as the review's Import runs it.
struct DocumentImport {
  // Nothing was written: the file is of another device type than the document (an
  // existing document takes only a file of its own type), or names none.
  bool refused = false;
  std::string refusal;  // the message that says why
  ImportResult result;
};
// Imports the file into the document (newDocument: a new document made for the file's
// type) and marks it modified; a file of another type is refused before anything is
// written.
DocumentImport ImportIntoDocument(CKivDoc& document, const std::string& bytes, bool newDocument);

// The message the import command ends with after an import that ran.
std::string CompletionText(const ImportResult& result);
}  // namespace import_export

// The shared base of the two review dialogs.
class CImportExportDlg : public CGenericDialog {
  Q_OBJECT

 public:
  static constexpr int kCompleted = 0;
  static constexpr int kCancelled = 1;

  CImportExportDlg(uint32_t templateId, std::string path, QWidget* parent);

  const std::string& DeviceTypeText() const { return typeText_; }
  // Fills the list from a file's bytes; the number of rows. Without the DEVICE keyword:
  // message 30918 and an empty list.
  int FillReviewList(int listId, const std::string& bytes);
  // The rows a list shows ("name", TAB, "value").
  std::vector<std::string> ListRows(int listId) const;
  void OnCancel() override;

 protected:
  std::string path_;
  std::string typeText_;
};

class CExportDlg : public CImportExportDlg {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 270;
  static constexpr int kList = 1648;
  static constexpr int kFileName = 1649;
  static constexpr int kDeviceType = 1653;
  static constexpr int kExport = 1613;
  static constexpr int kHelp = 1650;

  explicit CExportDlg(std::string path, QWidget* parent = nullptr);
  const std::string& ExportText() const { return text_; }
  void OnButton(int ctrlId) override;
  void OnExport();

 protected:
  bool OnInitDialog() override;

 private:
  std::string text_;
};

class CImportDlg : public CImportExportDlg {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplateId = 267;
  static constexpr int kList = 1616;
  static constexpr int kFileName = 1579;
  static constexpr int kDeviceType = 1651;
  static constexpr int kImport = 1612;
  static constexpr int kHelp = 1620;
  static constexpr int kPrompt = 1883;

  // The answer when the import wrote the file into a document and listed rows it did not
  // import: the command says so (neither "completed" as if all arrived nor "cancelled").
  static constexpr int kCompletedWithRows = 3;

  CImportDlg(std::string path, bool newDocument, QWidget* parent = nullptr);
  void OnButton(int ctrlId) override;
  void OnImport();
  void OnCancel() override;
  // After an import that ran: the message the command ends with.
  const std::string& CompletionText() const { return completion_; }

 protected:
  bool OnInitDialog() override;

 private:
  bool newDocument_;
  bool imported_ = false;
  std::string completion_;
};

class CExportCommand {
 public:
  void RunExport();
};

class CImportCommand {
 public:
  void RunImport(bool newDocument);
};
