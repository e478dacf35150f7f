#include "app/linkbox_wrapper.h"

#include "linkbox/linkbox_ids.h"

using kiv::controls::Variant;

void CLinkbox::SetOutput(const std::string& text) const { Put(linkbox::kDispidOutput, text); }

bool CLinkbox::Connect() const {
  Variant result;
  const auto status = Call(linkbox::kDispidConnect, {}, &result);
  return AsBool(status, result);
}

bool CLinkbox::Disconnect() const {
  Variant result;
  const auto status = Call(linkbox::kDispidDisconnect, {}, &result);
  return AsBool(status, result);
}

bool CLinkbox::ChangeSettings() const {
  Variant result;
  const auto status = Call(linkbox::kDispidChangeSettings, {}, &result);
  return AsBool(status, result);
}
