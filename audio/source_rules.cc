/*
 * Tests a wave's format against the rules of one of two kinds and returns at the first broken one,
 * so the order of the tests picks the message.
 */
#include "audio/source_rules.h"

const char* BrokenSourceRule(const CWaveFile& wave, bool kind_b) {
  if (kind_b) {
    // An 8-bit mono wave breaks the next rule too but gets only this message.
    if (wave.bits_per_sample != 16) return "16bitデータではありません";
    if (wave.channels != 2) return "ステレオデータではありません";
    if (wave.sample_rate != 44100) return "44.1kHzではありません";
    if (!wave.loop) return "ループ情報が入っていません";
    return nullptr;
  }
  // The channel count is not a rule of kind W.
  if (wave.bits_per_sample != 8 && wave.bits_per_sample != 16)
    return "8bitまたは16bitではありません";
  if (wave.sample_rate != 22050 && wave.sample_rate != 44100) {
    return "22050Hz または 44100Hzではありません";
  }
  if (wave.loop) return "ループ情報が入っています";
  return nullptr;
}
