#pragma once
// The facts of a class with Create, Load and Save whose codes do not run in
// one sequence: the four detection sites (create failed, load of new failed,
// absent, save failed) and the three handlers (Create, Load, Save).
#include <cstdint>
#include <string_view>

#include "records/record.hpp"

namespace trelmont::records {

struct UsualCodes {
  std::uint32_t createFailed, loadNewFailed, absent, saveFailed;
  std::uint32_t onCreate, onLoad, onSave;
};

// `name` names the class in the handler labels and the log texts, `record`
// the host record in the function names; the texts show `showKeys` keys.
constexpr ClassInfo UsualInfo(std::string_view name, std::string_view record, UsualCodes c, int showKeys = 2) {
  auto at = [](std::uint32_t whole) { return static_cast<std::int32_t>(whole); };
  return ClassInfo{
      .className = name,
      .record = record,
      .textName = name,
      .sites = {.createFailed = at(c.createFailed), .loadNewFailed = at(c.loadNewFailed), .absent = at(c.absent),
                .saveFailed = at(c.saveFailed)},
      .handlers = {.create = at(c.onCreate), .load = at(c.onLoad), .save = at(c.onSave)},
      .showCreate = showKeys,
      .showSave = showKeys,
      .showRemove = showKeys,
  };
}

}  // namespace trelmont::records
