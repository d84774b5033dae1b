// tests/segacd/disc_fixture_support.h: a private folder for the disc images and CUE sheets a test writes
// (disc_files_support.h), and a clean disc side (sources, drive, data controller) for each test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disc_files_support.h"

// A folder of its own, removed with everything in it when the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Everything of the disc side back to power-on, the links at their defaults, the settings at their defaults.
void ResetDiscSide();
