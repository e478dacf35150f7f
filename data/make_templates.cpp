// Writes the maker templates of the shipped data set: for each device type of the program
// (the generic device has templates of its own kind), a device document holding an offline
// device object of that type set to the maker's factory configuration, saved as
// "<type name>.MDT" in the folder given on the command line. Run at build time; a template
// made by the program's own classes always opens in the program that ships it.
//
// The factory configuration is what a technician starts from: sensor, units, range inside
// the sensor's limits, damping, failsafe, line filter (where the model has one) and the
// communication settings; the tag stays blank. Every value goes through the device
// object's text write, so the model's own checks and conversions apply; a value the model
// refuses fails the tool (and the build), so that no template ships half set.
//
// Usage: kiv_make_templates <output folder>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/kiv_doc.h"
#include "core/dev_obj.h"
#include "core/host.h"
#include "framework/compound.h"
#include "framework/language_library.h"
#include "models/registry/device_models.h"

namespace {

// The host of a program without windows: texts from the Language library, English, no
// settings, messages to the error output.
class TemplateHost : public KivHost {
 public:
  explicit TemplateHost(const kiv::LanguageLibrary& library) : library_(library) {}
  std::string LoadString(unsigned id) override { return library_.LoadString(id); }
  bool PumpMessages() override { return true; }
  int MessageBox(const std::string& text, unsigned, unsigned) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return mb::kIdOk;
  }
  void Beep() override {}
  void AppendLog(const std::string&) override {}
  void JournalOperation(const ::JournalOperation&) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  int LanguageCode() const override { return kEnglish; }
  int SettingsMode() const override { return 6; }
  std::string OptionString(const std::string&, const std::string& fallback) override { return fallback; }
  long OptionNumber(const std::string&, long fallback) override { return fallback; }
  bool OnlineDocument() const override { return false; }

  static constexpr int kEnglish = 14;

 private:
  const kiv::LanguageLibrary& library_;
};

// One value of a factory configuration: the parameter and its value text as the model
// shows it (Windows-1252).
struct FactoryValue {
  uint16_t id;
  const char* text;
};

// The factory configuration of each device type, in the order it is set: the sensor first
// (it gives the range limits), then the units (which convert the limits), the limits where
// the model takes them from the document, the range, and the rest.
// The magnetic-flow meters: a QAX detector of 50 mm at 250 mA, water, 0 to 5 of 7.07 m3/h.
// The output board is the open-collector pulse card the meters ship with, and its pulse
// output and totaliser preset are set as the shipped meter holds them: 1.5 l a pulse of
// 7.0 ms, pulses dropped below 5 % of span, preset 0. A meter with a pulse output or a
// totaliser gets these in its download (a template without them stops the download there);
// the pulse values exist only while a card is set, so the card comes first.
std::vector<FactoryValue> MagflowSettings() {
  return {{21, "QAX"},           {471, "50.0"},          {493, "250"},          {135, "Volume Flow"},
          {51, "m\xB3/h"},        {1, "0"},               {9, "5"},              {13, "5.0"},
          {517, "1.0"},          {505, "Burnout High"},  {507, "5.0"},          {510, "On"},
          {511, "1.0"},          {23, "Burnout High"},   {25, "4 Byte"},        {50, "Single Range"},
          {101, "Analog"},       {481, "Open Collector"}, {486, "l/pulse"},     {487, "1.5"},
          {488, "7.0"},          {489, "5"},             {506, "0"}};
}

std::vector<FactoryValue> Settings(uint16_t type) {
  switch (type) {
    case 32004:  // Arvo: differential pressure, 0 to 100 of 400 inH2O.
      return {{21, "DP"},          {51, "inH2O @ 39F"},   {26, "400"},          {30, "-400"},
              {1, "0"},            {9, "100"},            {13, "1.0"},          {17, "Linear"},
              {24, "UpScale"},     {23, "Burnout High"},  {50, "Single Range"}, {101, "Analog"},
              {25, "4 Byte"},      {136, "No Meter electronics installed"}};
    case 32005:  // Tamrel: Pt100 (DIN) RTD, 0 to 200 of -200 to 850 degrees Celsius; a critical
                 // status clears with its cause (non-latching).
      return {{633, "Sorvane"},  {21, "RTD - PT100D"}, {51, "\xB0" "C"},    {26, "850"},
              {30, "-200"},      {1, "0"},             {9, "200"},          {13, "1.5"},
              {24, "UpScale"},   {23, "Burnout High"}, {98, "60 Hz"},       {97, "Linear"},
              {96, "Enabled"},   {95, "Internal"},     {102, "25"},         {50, "Single Range"},
              {101, "Analog"},   {25, "4 Byte"},       {628, "Non-Latching"}};
    case 32006:  // Elvix: DP 0 to 100 of 400 inH2O, AP 0 to 1000 of 2000 psia, Pt100 0 to 200 degC,
                 // volume flow 0 to 400 of 500 m3/h. The Units Mode comes before the flow units
                 // and the flow limit: a flow-units code names its unit only within the mode's
                 // group. The download sends the scratch pad, so it is set blank.
      return {{469, "Q310"},       {619, "Absolute Pressure"}, {50, "PV1- PV3"},   {21, "RTD - PT100D"},
              {51, "inH2O @ 39F"}, {52, "psia"},               {53, "\xB0" "C"},   {26, "400"},
              {30, "-400"},        {27, "2000"},               {31, "0"},           {28, "850"},
              {32, "-200"},        {1, "0"},                   {9, "100"},          {2, "0"},
              {10, "1000"},        {3, "0"},                   {11, "200"},         {13, "1.0"},
              {14, "1.0"},         {15, "0.7"},                {17, "Linear"},      {24, "UpScale"},
              {98, "60 Hz"},       {96, "Enabled"},            {95, "Internal"},    {97, "Linear"},
              {102, "25"},         {135, "Volume Flow"},       {54, "m\xB3/h"},    {29, "500"},
              {33, "0"},           {4, "0"},                   {12, "400"},         {16, "1.0"},
              {34, ""},            {107, "OFF"},               {108, "OFF"},        {116, "PV1 (DP)"},
              {101, "Analog"}};
    case 32008: {  // Fenwa 3000: QAX detector of 50 mm, 0 to 5 of 7.07 m3/h.
      // Its contacts and first alarm limits are always there and go out with the download:
      // no contact functions, alarm 1 at 100 % and -10 %.
      std::vector<FactoryValue> values = MagflowSettings();
      values.insert(values.end(), {{484, "X: Not Used"}, {485, "X: Not Used"}, {508, "100"}, {509, "-10"}});
      return values;
    }
    case 32009: {  // Fenwa Plus: the same detector and range; its totaliser restarts from 0.
      // Its digital I/O board is the two-output board the meters ship with (DODO), with no
      // contact functions; the four alarm limits exist only with such a board and go out in
      // one block when the meter's contact output is the high/low alarm: alarm 1 at 100 %
      // and -10 % as the shipped meter holds it, alarm 2 beyond them at 110 % and -20 %.
      std::vector<FactoryValue> values = MagflowSettings();
      values.insert(values.end(), {{522, "1.0"},         {521, "0"},           {526, "DODO"},
                                   {484, "X: Not Used"}, {485, "X: Not Used"}, {508, "100"},
                                   {509, "-10"},         {530, "110"},         {529, "-20"}});
      return values;
    }
    case 32010:  // Velmor: Pt100 (DIN) RTD, 0 to 200 of -200 to 850 degrees Celsius, with the
                 // input gain the standard configuration gives that sensor (16).
      return {{681, "Type R"},  {682, "standard"}, {21, "rtd"},      {638, "RTDPT100D"},
              {644, "16"},      {51, "\xB0" "C"}, {1, "0"},          {9, "200"},      {13, "2"},
              {24, "UpScale"},  {636, "106.25"},   {637, "-2.5"},   {98, "60 Hz"},
              {96, "Enabled"}};
    case 32011:  // Brevalt: gauge pressure, 0 to 100 of 300 psi.
      return {{21, "GP"},       {51, "psi"},          {26, "300"},          {30, "-14.7"},
              {1, "0"},         {9, "100"},             {13, "1.0"},          {17, "Linear"},
              {24, "UpScale"},  {23, "Burnout High"}, {50, "Single Range"}, {101, "Analog"},
              {25, "4 Byte"},   {136, "Display not detected"}};
    default:
      return {};
  }
}

// The settings of the type, then the tag: blank (a download writes eight blanks).
std::vector<FactoryValue> FactoryConfiguration(uint16_t type) {
  std::vector<FactoryValue> values = Settings(type);
  values.push_back({0, ""});
  return values;
}

// Sets the factory configuration; throws naming the first value the model refuses.
void SetFactoryConfiguration(CDevObj& device, uint16_t type) {
  // Set and committed at once (mode 1), checked as the model checks a technician's value.
  constexpr uint16_t kSetNow = 1;
  constexpr uint16_t kCallerTag = 3;
  // Each poll gives every parameter one of its four phases (decode, availability, read,
  // write): after a full round, the parameters that follow the new value have seen it (the
  // pulse values become available only once the card is set).
  constexpr int kPhaseRound = 4;
  for (const FactoryValue& value : FactoryConfiguration(type)) {
    const DeviceResult result = device.WriteParameterText(value.id, value.text, kSetNow, kCallerTag);
    for (int i = 0; i < kPhaseRound; ++i) device.Poll();
    uint16_t status = 0;
    if (result != 0 || device.GetParameterStatus(value.id, status) != 0 ||
        !CDevObj::IsValueValid(device.GetParameter(value.id))) {
      throw CArchiveException(CArchiveException::kGeneric, "parameter " + std::to_string(value.id) +
                                                               " refused \"" + value.text + "\" (" +
                                                               std::to_string(result) + ")");
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  kiv::LanguageLibrary library;
  if (!library.Load()) {
    std::fprintf(stderr, "%s\n", library.error().toLocal8Bit().constData());
    return 1;
  }
  kiv::LanguageLibrary::SetCurrent(&library);
  TemplateHost host(library);
  SetHost(&host);
  RegisterDeviceModels();

  std::filesystem::create_directories(folder);
  int failures = 0;
  for (uint16_t code = doc_res::kFirstType; code <= doc_res::kLastType; ++code) {
    if (code == doc_res::kGenericType) continue;
    const std::string name = library.LoadString(code);
    try {
      CKivDoc document(false);
      std::unique_ptr<CDevObj> device =
          CKivDoc::NewDevice(code, &document.StatusSink(), TemplateHost::kEnglish, nullptr, false);
      if (!device) throw CArchiveException(CArchiveException::kGeneric, "no device class");
      // The device object settles its computed values on its first polls.
      for (int i = 0; i < 3; ++i) device->Poll();
      SetFactoryConfiguration(*device, code);
      document.SetDevice(std::move(device), code);
      document.SetSummaryText(name);
      CCompoundFile file;
      file.SetStream("Contents", document.ContentsBytes());
      file.Save((folder / (name + ".MDT")).string());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
      ++failures;
    }
  }
  SetHost(nullptr);
  kiv::LanguageLibrary::SetCurrent(nullptr);
  return failures == 0 ? 0 : 1;
}
