#include "records/lyrics.hpp"

#include "common/text_commands.hpp"

namespace trelmont::records {

template <class Data>
std::int32_t SyllableRecord<Data>::read(std::int32_t entnum, std::int16_t inci, std::int32_t absent, bool raise) {
  this->setKeys(entnum, inci);
  if (!this->loadFields("Load", Pass::Value)) {
    if (raise) Answer(absent);
    return absent;
  }
  return syllable(raise);
}

template <class Data>
std::int32_t SyllableRecord<Data>::syllable(bool raise) {
  const SyllableKind& k = kind();
  // The host hands back the syllable as its lyric text holds it; two further
  // values of the host's are not kept.
  std::int16_t unused1 = 0, unused2 = 0;
  HostCall info{std::string(k.syllableInfo), Pass::Ref};
  info.value(this->RawTextNum_);
  info.value(this->Syll_);
  info.field(text_);
  info.ref(unused1);
  info.ref(font_);
  info.ref(size_);
  info.ref(efx_);
  info.ref(isHyphen_);
  info.ref(unused2);
  if (!info.run()) {
    if (raise) Answer(k.noSyllable);
    return k.noSyllable;
  }
  text_ = ParseCaretCommands(k.tag, text_);
  return 0;
}

template class SyllableRecord<data::VerseLyric>;
template class SyllableRecord<data::ChorusLyric>;
template class SyllableRecord<data::SectionLyric>;

}  // namespace trelmont::records
