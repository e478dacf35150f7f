#pragma once
// A parameter whose value a document never restores (a live reading, an output the
// technician sets by hand): its record is stored and read back like any other, but after
// loading the status is unavailable until the device is asked again.

#include "core/parameter.h"
#include "framework/archive/archive.h"

template <class Base>
class CUnavailableAfterLoad : public Base {
 public:
  using Base::Base;
  void Serialize(CArchive& archive) override {
    if (archive.IsStoring()) {
      this->StoreRecord(archive);
      return;
    }
    this->LoadRecord(archive);
    this->m_status = PARM_UNAVAILABLE;
    this->NotifyChanged();
  }
};
