#include "records/host_call.hpp"

#include "host/current.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::records {

namespace {
// Room for the arguments of nearly every record function, so a call grows
// its list once at most.
constexpr std::size_t kUsualArguments = 32;
}  // namespace

HostCall::HostCall(std::string function, Pass fields) : function_(std::move(function)), fields_(fields) {
  args_.reserve(kUsualArguments);
}

HostCall::HostCall(std::string_view operation, std::string_view record, Pass fields) : fields_(fields) {
  function_.reserve(operation.size() + record.size());
  function_.append(operation).append(record);
  args_.reserve(kUsualArguments);
}

void HostCall::key(std::int16_t& k, Pass pass) { args_.push_back(pass == Pass::Ref ? host::ref16(k) : host::val16(k)); }
void HostCall::key(std::int32_t& k, Pass pass) { args_.push_back(pass == Pass::Ref ? host::ref32(k) : host::val32(k)); }
void HostCall::value(std::int16_t v) { args_.push_back(host::val16(v)); }
void HostCall::value(std::int32_t v) { args_.push_back(host::val32(v)); }
void HostCall::field(std::int16_t& f) { key(f, fields_); }
void HostCall::field(std::int32_t& f) { key(f, fields_); }
void HostCall::ref(std::int16_t& f) { args_.push_back(host::ref16(f)); }
void HostCall::ref(std::int32_t& f) { args_.push_back(host::ref32(f)); }

void HostCall::field(std::string& utf8) {
  std::string& temp = ansi_.emplace_back(rt::toAnsi(utf8));
  texts_.emplace_back(&utf8, &temp);
  args_.push_back(fields_ == Pass::Ref ? host::textRef(temp) : host::text(temp));
}

void HostCall::block(std::span<std::int16_t> words) { args_.push_back(host::block(words)); }

bool HostCall::run() {
  // Whatever the call does, the text fields take back what the temporaries
  // hold: the host's text after a load, the text as the code page carries it
  // after a save.
  auto textsBack = [this] {
    for (auto& [field, temp] : texts_) *field = rt::fromAnsi(*temp);
  };
  std::int32_t answer = 0;
  try {
    answer = host::CurrentModule().call(function_, args_);
  } catch (...) {
    textsBack();
    throw;
  }
  textsBack();
  // Only the low 16 bits of the answer count.
  return static_cast<std::int16_t>(answer) != 0;
}

}  // namespace trelmont::records
