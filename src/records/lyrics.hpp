#pragma once
// Lyrics: the syllable records that tie one syllable of a numbered lyric text
// to an entry (VerseLyric, ChorusLyric, SectionLyric), and the baselines that
// place each numbered lyric line (VerseBaseline, ChorusBaseline,
// SectionBaseline). The three kinds of each family differ only in their host
// functions, codes and raw-text tag, so a caller holds any of them through
// the family's interface and tells the kind by `ClassName()`.
#include <cstdint>
#include <string>
#include <string_view>

#include "records/answers.hpp"
#include "records/record.hpp"

namespace trelmont {

// One syllable of a lyric on an entry. Load also fetches the syllable itself
// from the host (its text with caret commands resolved, font, size, effects,
// whether a hyphen follows); Create and Save leave that part alone.
class LyricSyllable {
 public:
  virtual ~LyricSyllable() = default;
  virtual std::string_view ClassName() const = 0;
  virtual std::int32_t Entnum() const = 0;
  virtual std::int16_t Inci() const = 0;
  virtual std::int16_t RawTextNum() const = 0;
  virtual void RawTextNum(std::int16_t v) = 0;
  virtual std::int16_t Syll() const = 0;
  virtual void Syll(std::int16_t v) = 0;
  virtual std::int16_t Posadd() const = 0;
  virtual void Posadd(std::int16_t v) = 0;
  virtual std::int16_t Lineadd() const = 0;
  virtual void Lineadd(std::int16_t v) = 0;
  virtual std::int16_t Wext() const = 0;
  virtual void Wext(std::int16_t v) = 0;
  virtual std::string Text() const = 0;
  virtual std::int16_t Font() const = 0;
  virtual std::int16_t Size() const = 0;
  virtual std::int16_t Efx() const = 0;
  virtual std::int16_t IsHyphen() const = 0;
  virtual void Create(std::int32_t entnum, std::int16_t inci) = 0;
  virtual void Load(std::int32_t entnum, std::int16_t inci) = 0;
  virtual void Save() = 0;
  virtual void GetNext(std::int32_t entnum, std::int16_t inci) = 0;
};

namespace records {

// What tells the three syllable kinds apart beyond their ClassInfo.
struct SyllableKind {
  std::string_view syllableInfo;  // the host's syllable-information function
  std::int32_t tag;               // raw-text tag handed to the caret parser
  std::int32_t noSyllable;        // answer: the host has no syllable information
};

template <class Data>
class SyllableRecord : public LyricSyllable, public Record<Data> {
 public:
  std::string_view ClassName() const override { return this->info().className; }
  std::int32_t Entnum() const override { return Data::Entnum(); }
  std::int16_t Inci() const override { return Data::Inci(); }
  std::int16_t RawTextNum() const override { return Data::RawTextNum(); }
  void RawTextNum(std::int16_t v) override { Data::RawTextNum(v); }
  std::int16_t Syll() const override { return Data::Syll(); }
  void Syll(std::int16_t v) override { Data::Syll(v); }
  std::int16_t Posadd() const override { return Data::Posadd(); }
  void Posadd(std::int16_t v) override { Data::Posadd(v); }
  std::int16_t Lineadd() const override { return Data::Lineadd(); }
  void Lineadd(std::int16_t v) override { Data::Lineadd(v); }
  std::int16_t Wext() const override { return Data::Wext(); }
  void Wext(std::int16_t v) override { Data::Wext(v); }
  std::string Text() const override { return text_; }
  std::int16_t Font() const override { return font_; }
  std::int16_t Size() const override { return size_; }
  std::int16_t Efx() const override { return efx_; }
  std::int16_t IsHyphen() const override { return isHyphen_; }

  // Reads the record only; the syllable part keeps what it held.
  void Create(std::int32_t entnum, std::int16_t inci) override { Record<Data>::Create(entnum, inci); }
  void Save() override { Record<Data>::Save(); }
  void Load(std::int32_t entnum, std::int16_t inci) override {
    const ClassInfo& s = this->info();
    GuardOperation(Convention(), "Load", s.className, s.handlers.load, [&] { read(entnum, inci, s.sites.absent); });
  }
  // The same read as Load under codes of its own: it answers the record with
  // the given keys and does not advance.
  void GetNext(std::int32_t entnum, std::int16_t inci) override {
    const ClassInfo& s = this->info();
    GuardOperation(Convention(), "GetNext", s.className, s.handlers.next, [&] { read(entnum, inci, s.sites.noNext); });
  }
  // Load for a caller that takes both of its answers (no record, no syllable
  // information): the same host calls under the same handler, answering 0
  // when the syllable was read and otherwise the code Load raises, kept as
  // the handled error as a caller that caught it would keep it.
  std::int32_t TryLoad(std::int32_t entnum, std::int16_t inci) {
    const ClassInfo& s = this->info();
    return GuardOperation(Convention(), "Load", s.className, s.handlers.load, [&] {
      const std::int32_t answer = read(entnum, inci, s.sites.absent, false);
      if (answer != 0) KeepAnswer(answer);
      return answer;
    });
  }
  // TryLoad of a record that a walk with the host's next function has read
  // already: the object takes the keys and the fields the walk found, and
  // only the syllable is fetched from the host, as Load fetches it. 0, or
  // the no-syllable code kept as TryLoad keeps it.
  std::int32_t TryLoadSyllable(std::int32_t entnum, std::int16_t inci, const Data& walked) {
    const ClassInfo& s = this->info();
    return GuardOperation(Convention(), "Load", s.className, s.handlers.load, [&] {
      static_cast<Data&>(*this) = walked;
      this->setKeys(entnum, inci);
      const std::int32_t answer = syllable(false);
      if (answer != 0) KeepAnswer(answer);
      return answer;
    });
  }

 protected:
  virtual const SyllableKind& kind() const = 0;

 private:
  // The read of Load and GetNext: raises its answer, or (`raise` false)
  // answers it; 0 when the syllable was read.
  std::int32_t read(std::int32_t entnum, std::int16_t inci, std::int32_t absent, bool raise = true);
  // The second half of the read: the syllable of the record the object
  // holds.
  std::int32_t syllable(bool raise);

  std::string text_;
  std::int16_t font_ = 0;
  std::int16_t size_ = 0;
  std::int16_t efx_ = 0;
  std::int16_t isHyphen_ = 0;
};

}  // namespace records

class VerseLyric : public records::SyllableRecord<records::data::VerseLyric> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "VerseLyric",
      .record = "VerseLyric",
      .textName = "VerseLyric",
      .sites = {.createFailed = answers::Code(0x80040386), .loadNewFailed = answers::Code(0x80040387),
                .absent = answers::VerseLyricAbsent, .saveFailed = answers::Code(0x80040389),
                .noNext = answers::Code(0x800404E0)},
      .handlers = {.create = answers::Code(0x800402BC), .load = answers::Code(0x800402BD),
                   .save = answers::Code(0x800402BE), .next = answers::Code(0x800404E1)},
  };
  static constexpr records::SyllableKind kKind{"VerseLyricSyllableInfo", 0x7665, answers::VerseLyricNoSyllable};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  const records::SyllableKind& kind() const override { return kKind; }
};

class ChorusLyric : public records::SyllableRecord<records::data::ChorusLyric> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "ChorusLyric",
      .record = "ChorusLyric",
      .textName = "ChorusLyric",
      .sites = {.createFailed = answers::Code(0x8004036A), .loadNewFailed = answers::Code(0x8004036B),
                .absent = answers::ChorusLyricAbsent, .saveFailed = answers::Code(0x8004036D),
                .noNext = answers::Code(0x800404DC)},
      .handlers = {.create = answers::Code(0x800402BF), .load = answers::Code(0x800402C0),
                   .save = answers::Code(0x800402C1), .next = answers::Code(0x800404DD)},
  };
  static constexpr records::SyllableKind kKind{"ChorusLyricSyllableInfo", 0x6368, answers::ChorusLyricNoSyllable};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  const records::SyllableKind& kind() const override { return kKind; }
};

class SectionLyric : public records::SyllableRecord<records::data::SectionLyric> {
 public:
  static constexpr records::ClassInfo kInfo{
      .className = "SectionLyric",
      .record = "SectionLyric",
      .textName = "SectionLyric",
      .sites = {.createFailed = answers::Code(0x8004038A), .loadNewFailed = answers::Code(0x8004038B),
                .absent = answers::SectionLyricAbsent, .saveFailed = answers::Code(0x8004038D),
                .noNext = answers::Code(0x800404DE)},
      .handlers = {.create = answers::Code(0x800402C2), .load = answers::Code(0x800402C3),
                   .save = answers::Code(0x800402C4), .next = answers::Code(0x800404DF)},
  };
  static constexpr records::SyllableKind kKind{"SectionLyricSyllableInfo", 0x7365,
                                               answers::SectionLyricNoSyllable};

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
  const records::SyllableKind& kind() const override { return kKind; }
};

// The baseline of one numbered lyric line: its offset.
class LyricBaseline {
 public:
  virtual ~LyricBaseline() = default;
  virtual std::string_view ClassName() const = 0;
  virtual std::int16_t Number() const = 0;
  virtual std::int16_t Cmper1() const = 0;
  virtual std::int16_t Cmper2() const = 0;
  virtual std::int32_t Offset() const = 0;
  virtual void Offset(std::int32_t v) = 0;
  virtual void Create(std::int16_t number, std::int16_t cmper1, std::int16_t cmper2) = 0;
  virtual void Load(std::int16_t number, std::int16_t cmper1, std::int16_t cmper2) = 0;
  virtual void Save() = 0;
};

namespace records {

template <class Data>
class BaselineRecord : public LyricBaseline, public Record<Data> {
 public:
  std::string_view ClassName() const override { return this->info().className; }
  std::int16_t Number() const override { return Data::Number(); }
  std::int16_t Cmper1() const override { return Data::Cmper1(); }
  std::int16_t Cmper2() const override { return Data::Cmper2(); }
  std::int32_t Offset() const override { return Data::Offset(); }
  void Offset(std::int32_t v) override { Data::Offset(v); }
  void Create(std::int16_t number, std::int16_t cmper1, std::int16_t cmper2) override {
    Record<Data>::Create(number, cmper1, cmper2);
  }
  void Load(std::int16_t number, std::int16_t cmper1, std::int16_t cmper2) override {
    Record<Data>::Load(number, cmper1, cmper2);
  }
  void Save() override { Record<Data>::Save(); }
};

// The baselines' texts show all three keys, those of Create as the host left
// them (it may rewrite the two numbers after the lyric number).
constexpr ClassInfo BaselineInfo(std::string_view name, std::uint32_t create, std::uint32_t loadNew,
                                 std::uint32_t absent, std::uint32_t save, std::uint32_t onCreate,
                                 std::uint32_t onLoad, std::uint32_t onSave) {
  return ClassInfo{
      .className = name,
      .record = name,
      .textName = name,
      .sites = {.createFailed = answers::Code(create), .loadNewFailed = answers::Code(loadNew),
                .absent = answers::Code(absent), .saveFailed = answers::Code(save)},
      .handlers = {.create = answers::Code(onCreate), .load = answers::Code(onLoad), .save = answers::Code(onSave)},
      .showCreate = 3,
      .showSave = 3,
      .showRemove = 3,
      .createTextsAfterHost = true,
  };
}

}  // namespace records

class VerseBaseline : public records::BaselineRecord<records::data::VerseBaseline> {
 public:
  static constexpr records::ClassInfo kInfo = records::BaselineInfo(
      "VerseBaseline", 0x80040769, 0x8004076A, static_cast<std::uint32_t>(answers::VerseBaselineAbsent), 0x8004076C, 0x8004076D, 0x8004076E, 0x8004076F);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class ChorusBaseline : public records::BaselineRecord<records::data::ChorusBaseline> {
 public:
  static constexpr records::ClassInfo kInfo = records::BaselineInfo(
      "ChorusBaseline", 0x80040770, 0x80040771, static_cast<std::uint32_t>(answers::ChorusBaselineAbsent), 0x80040773, 0x80040774, 0x80040775, 0x80040776);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

class SectionBaseline : public records::BaselineRecord<records::data::SectionBaseline> {
 public:
  static constexpr records::ClassInfo kInfo = records::BaselineInfo(
      "SectionBaseline", 0x80040777, 0x80040778, static_cast<std::uint32_t>(answers::SectionBaselineAbsent), 0x8004077A, 0x8004077B, 0x8004077C, 0x8004077D);

 protected:
  const records::ClassInfo& info() const override { return kInfo; }
};

}  // namespace trelmont
