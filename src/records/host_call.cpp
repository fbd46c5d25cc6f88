#include "records/host_call.hpp"

#include <list>
#include <utility>
#include <vector>

#include "host/current.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::records {

namespace {
// Room for the arguments of nearly every record function, so a call grows
// its list once at most.
constexpr std::size_t kUsualArguments = 32;
}  // namespace

struct HostCall::Impl {
  std::string function;
  Pass fields;
  std::vector<host::Arg> args;
  // The 8-bit temporaries of the text fields (a list keeps their addresses
  // and costs nothing without texts) and the fields they go back into.
  std::list<std::string> ansi;
  std::vector<std::pair<std::string*, std::string*>> texts;
};

namespace {
// The states that finished calls left behind, emptied, for the next calls:
// a run makes a host call for nearly every record it reads, and each would
// otherwise allocate its argument list and often its name anew. A few are
// enough (calls nest only as deep as a record read inside another's).
constexpr std::size_t kSpareStates = 8;
}  // namespace

std::vector<std::unique_ptr<HostCall::Impl>>& HostCall::spares() {
  thread_local std::vector<std::unique_ptr<Impl>> states;
  return states;
}

std::unique_ptr<HostCall::Impl> HostCall::take() {
  std::vector<std::unique_ptr<Impl>>& spareStates = spares();
  if (spareStates.empty()) {
    auto made = std::make_unique<Impl>();
    made->args.reserve(kUsualArguments);
    return made;
  }
  std::unique_ptr<Impl> state = std::move(spareStates.back());
  spareStates.pop_back();
  return state;
}

HostCall::HostCall(std::string function, Pass fields) : impl_(take()) {
  impl_->function = std::move(function);
  impl_->fields = fields;
}

HostCall::HostCall(std::string_view operation, std::string_view record, Pass fields) : impl_(take()) {
  impl_->function.assign(operation).append(record);
  impl_->fields = fields;
}

HostCall::~HostCall() {
  std::vector<std::unique_ptr<Impl>>& spareStates = spares();
  if (!impl_ || spareStates.size() >= kSpareStates) return;
  impl_->args.clear();
  impl_->ansi.clear();
  impl_->texts.clear();
  try {
    spareStates.push_back(std::move(impl_));
  } catch (...) {
    // No room to keep it: it is freed.
  }
}

void HostCall::key(std::int16_t& k, Pass pass) {
  impl_->args.push_back(pass == Pass::Ref ? host::ref16(k) : host::val16(k));
}
void HostCall::key(std::int32_t& k, Pass pass) {
  impl_->args.push_back(pass == Pass::Ref ? host::ref32(k) : host::val32(k));
}
void HostCall::value(std::int16_t v) { impl_->args.push_back(host::val16(v)); }
void HostCall::value(std::int32_t v) { impl_->args.push_back(host::val32(v)); }
void HostCall::field(std::int16_t& f) { key(f, impl_->fields); }
void HostCall::field(std::int32_t& f) { key(f, impl_->fields); }
void HostCall::ref(std::int16_t& f) { impl_->args.push_back(host::ref16(f)); }
void HostCall::ref(std::int32_t& f) { impl_->args.push_back(host::ref32(f)); }

void HostCall::field(std::string& utf8) {
  std::string& temp = impl_->ansi.emplace_back(rt::toAnsi(utf8));
  impl_->texts.emplace_back(&utf8, &temp);
  impl_->args.push_back(impl_->fields == Pass::Ref ? host::textRef(temp) : host::text(temp));
}

void HostCall::block(std::span<std::int16_t> words) { impl_->args.push_back(host::block(words)); }

bool HostCall::run() {
  // Whatever the call does, the text fields take back what the temporaries
  // hold: the host's text after a load, the text as the code page carries it
  // after a save.
  auto textsBack = [this] {
    for (auto& [field, temp] : impl_->texts) *field = rt::fromAnsi(*temp);
  };
  std::int32_t answer = 0;
  try {
    answer = host::CurrentModule().call(impl_->function, impl_->args);
  } catch (...) {
    textsBack();
    throw;
  }
  textsBack();
  // Only the low 16 bits of the answer count.
  return static_cast<std::int16_t>(answer) != 0;
}

}  // namespace trelmont::records
