/*
 * Passes progress calls on to the host and reads three defaults from the document's records, each
 * under a guard with its own message and error code. A progress job keeps the handle StartEdit
 * receives, sends it with every Progress call and gives it up in EndEdit. The document functions
 * share no state: each loads its records anew on every call and turns an absent record into a
 * plain 0 or -1.
 */
#include "export/auxiliaries.hpp"

#include "common/errors.hpp"
#include "host/module.hpp"
#include "records/answers.hpp"
#include "records/fonts.hpp"
#include "records/host_functions.hpp"
#include "records/measure_options.hpp"
#include "records/options.hpp"
#include "runtime/numbers.hpp"

namespace trelmont::exporting {

void ProgressJob::StartEdit(std::int32_t region, std::int32_t jobSize) {
  Guard("FxStartMassEdit error ", answers::Code(0x800402D3), [&] {
    handle_ = records::CallHost("FxStartMassEdit", host::val32(region), host::val32(jobSize));
    // Set only once the host has answered, so a call that throws does not mark the job as started.
    started_ = true;
  });
}

bool ProgressJob::Progress(std::int16_t increment, std::int16_t instrument, std::int16_t measure,
                           std::int16_t layer) {
  return Guard("FxMassEditProgress error ", answers::Code(0x800402D2), [&] {
    return records::CallHost("FxMassEditProgress", host::val32(handle_), host::val16(increment),
                             host::val16(instrument), host::val16(measure), host::val16(layer)) != 0;
  });
}

void ProgressJob::EndEdit(bool cancel) {
  Guard("FxEndMassEdit error ", answers::Code(0x800402D1), [&] {
    // The handle is copied and the state cleared before the call, so the job counts as ended even
    // if the host call fails.
    const std::int32_t handle = handle_;
    handle_ = 0;
    started_ = false;
    records::CallHost("FxEndMassEdit", host::val32(handle), host::val16(records::HostFlag(cancel)));
  });
}

void Channels::Initialize() {}

std::int16_t DocumentDefaultTempo() {
  return GuardSaving(
      "DefaultTempo error ", answers::Code(0x80040703),
      [] {
        Settings13 beat;
        beat.Load(-2, 0);
        Settings39 speed;
        speed.Load(-2, 0);
        // The beat counts 1024 to the quarter: a beat of 1536 at speed 80 gives 1.5 * 80 = 120.
        // The literal 1024.0 keeps the fraction.
        return rt::toInt16(beat.MetronomeBeat() / 1024.0 * speed.MetronomeSpeed());
      },
      [](const rt::Error& e) -> std::optional<std::int16_t> {
        if (IsCode(e, answers::Settings13Absent) || IsCode(e, answers::Settings39Absent)) return 0;
        return std::nullopt;
      });
}

std::int16_t DocumentDefaultWedgeSpread() {
  return GuardSaving(
      "DefaultWedgeSpread error ", answers::Code(0x800405CA),
      [] {
        FieldInfo wedge;
        wedge.Load(11, 0);
        return wedge.Field1();
      },
      [](const rt::Error& e) -> std::optional<std::int16_t> {
        if (IsCode(e, answers::Code(0x800405C8))) return 0;
        return std::nullopt;
      });
}

std::int16_t DocumentFindFont(const std::string& name) {
  return GuardSaving(
      "FindFont error ", answers::Code(0x800406D5),
      [&]() -> std::int16_t {
        FontName font;
        // The loop has no bound of its own: it ends at the first match, so the lowest number wins
        // among equal names, or when Load raises the absence that the handler below turns into -1.
        for (std::int16_t n = 1;; n = rt::checked16(n + 1)) {
          font.Load(n, 0);
          if (font.Text() == name) return n;
        }
      },
      [](const rt::Error& e) -> std::optional<std::int16_t> {
        if (IsCode(e, answers::FontNameAbsent) || IsCode(e, answers::FontNameNoNext)) return -1;
        return std::nullopt;
      });
}

}  // namespace trelmont::exporting
