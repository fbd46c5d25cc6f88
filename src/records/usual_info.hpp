#pragma once
// The facts of a class with Create, Load and Save whose codes do not run in
// one sequence: the four detection sites (create failed, load of new failed,
// absent, save failed) and the three handlers (Create, Load, Save).
#include <cstdint>
#include <string_view>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont::records {

struct UsualCodes {
  std::uint32_t createFailed, loadNewFailed, absent, saveFailed;
  std::uint32_t onCreate, onLoad, onSave;
};

// `name` names the class in the handler labels and the log texts, `record`
// the host record in the function names; the texts show `showKeys` keys.
constexpr ClassInfo UsualInfo(std::string_view name, std::string_view record, UsualCodes c, int showKeys = 2) {
  return ClassInfo{
      .className = name,
      .record = record,
      .textName = name,
      .sites = {.createFailed = answers::Code(c.createFailed),
                .loadNewFailed = answers::Code(c.loadNewFailed),
                .absent = answers::Code(c.absent),
                .saveFailed = answers::Code(c.saveFailed)},
      .handlers = {.create = answers::Code(c.onCreate), .load = answers::Code(c.onLoad), .save = answers::Code(c.onSave)},
      .showCreate = showKeys,
      .showSave = showKeys,
      .showRemove = showKeys,
  };
}

}  // namespace trelmont::records
