// Inside the win32 layer: hands out 32-bit handle values.
//
// Values advance by a fixed stride through the whole 32-bit space and skip
// values still in use, so a value comes back only after about a billion
// others: a stale handle fails instead of naming a newer object. The first
// value and the stride keep every value away from 0 and 0xFFFFFFFF, and let
// two spaces (kernel objects, windows) never share a value.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace win32_internal {

template <class Entry>
class HandleSpace {
 public:
  // first % stride must equal the residue that every value keeps; with
  // stride 4 and a first value of 4 or 2 neither 0 nor 0xFFFFFFFF can occur.
  HandleSpace(std::uint32_t first, std::uint32_t stride) : FNext(first), FStride(stride) {}

  // Inserts the entry under a fresh value. The caller holds the table's lock.
  std::uint32_t Insert(Entry entry) {
    while (FNext == 0 || FNext == 0xFFFFFFFFu || FEntries.count(FNext) != 0) {
      FNext += FStride;
    }
    const std::uint32_t value = FNext;
    FNext += FStride;
    FEntries.emplace(value, std::move(entry));
    return value;
  }

  Entry* Find(std::uint32_t value) {
    auto it = FEntries.find(value);
    return it == FEntries.end() ? nullptr : &it->second;
  }

  // Moves the entry out and frees its value; false when there is none.
  bool Remove(std::uint32_t value, Entry& out) {
    auto it = FEntries.find(value);
    if (it == FEntries.end()) return false;
    out = std::move(it->second);
    FEntries.erase(it);
    return true;
  }

  std::unordered_map<std::uint32_t, Entry>& Entries() { return FEntries; }

  // For tests of the wrap-around: where the next search starts.
  void SetNextForTest(std::uint32_t next) { FNext = next; }

 private:
  std::uint32_t FNext;
  std::uint32_t FStride;
  std::unordered_map<std::uint32_t, Entry> FEntries;
};

}  // namespace win32_internal
