/*
 * Checks ParseAudioSettings on texts held in memory, against the fixed row folders in kRows. The
 * accepted texts are read back through LimitsOf, which shows how a row's section, [audio] and the
 * defaults combine. The refused texts stand in a table, and one loop compares the line and the
 * message of each with what the parser answers.
 */
#include "audio/audio_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The first two bytes are one CP932 character whose second byte equals '\', so the folder is three
// bytes, the last two alike. A lookup that dropped or merged a backslash would miss this row.
const std::vector<std::string> kRows = {"se\\", "voice\\", "\x95\\\\"};  // the last: 表 then '\'

TEST(AudioSettingsTest, PrecedenceDefaultsThenAudioThenRow) {
  // A row section stands before [audio] on purpose: settling a row's limits as its section is read
  // would miss what [audio] sets later. The last line ends in LF alone, the others in CR LF.
  const std::string text =
      "; limits of the project\r\n"
      "[row voice\\]   ; the voice bank\r\n"
      "loudness_spread_lu = 2\r\n"
      "true_peak_max_dbtp = -2\r\n"
      "off =\r\n"
      "\r\n"
      "[audio]\r\n"
      "  # every row\r\n"
      "true_peak_max_dbtp = -1.5 ; a little stricter than R128\r\n"
      "clip_run = 5\r\n"
      "off = head_silence, tail_silence\r\n"
      "[row \x95\\\\]\r\n"
      "silence_dbfs=-70\n";
  AudioSettings settings;
  int line = 0;
  std::string error;
  ASSERT_TRUE(ParseAudioSettings(text, kRows, &settings, &line, &error)) << line << " " << error;

  const AudioLimits& se = settings.LimitsOf("se\\");  // no section: [audio]
  EXPECT_DOUBLE_EQ(se.true_peak_max_dbtp, -1.5);
  EXPECT_EQ(se.clip_run, 5);
  EXPECT_DOUBLE_EQ(se.dc_offset_max_dbfs, -40.0);  // the default
  EXPECT_TRUE(se.IsOff(AudioProblemKind::kHeadSilence));
  EXPECT_TRUE(se.IsOff(AudioProblemKind::kTailSilence));
  // The spread limit has no default, and only the voice row sets one; it must not leak into other
  // rows.
  EXPECT_FALSE(se.has_loudness_spread);

  const AudioLimits& voice = settings.LimitsOf("voice\\");
  EXPECT_DOUBLE_EQ(voice.true_peak_max_dbtp, -2.0);  // the row wins, wherever it stands
  EXPECT_EQ(voice.clip_run, 5);                      // [audio]'s
  EXPECT_TRUE(voice.has_loudness_spread);
  EXPECT_DOUBLE_EQ(voice.loudness_spread_lu, 2.0);
  EXPECT_FALSE(voice.IsOff(AudioProblemKind::kHeadSilence));  // "off =" replaced the list

  const AudioLimits& kanji = settings.LimitsOf("\x95\\\\");
  EXPECT_DOUBLE_EQ(kanji.silence_dbfs, -70.0);
  // This row has no "off" key of its own, so [audio]'s list still holds, unlike in the voice row.
  EXPECT_TRUE(kanji.IsOff(AudioProblemKind::kTailSilence));
}

TEST(AudioSettingsTest, NoFileTextIsTheDefaults) {
  AudioSettings settings;
  int line = 0;
  std::string error;
  ASSERT_TRUE(ParseAudioSettings("", kRows, &settings, &line, &error));
  EXPECT_DOUBLE_EQ(settings.LimitsOf("se\\").true_peak_max_dbtp, -1.0);
  EXPECT_EQ(settings.LimitsOf("se\\").clip_run, 3);
  // A loudness minimum is likewise absent until a key sets it.
  EXPECT_FALSE(settings.LimitsOf("se\\").has_loudness_min);
}

struct ErrorCase {
  const char* text;
  int line;
  const char* error;
};

const ErrorCase kErrors[] = {
    {"clip_run = 3\n", 1, "キーがセクションの外にあります: clip_run"},
    {"[audio]\nclip_run = 3\n[sound]\n", 3, "不明なセクションです: [sound]"},
    {"[audio\n", 1, "']' がありません"},
    {"[audio] x\n", 1, "']' の後に余分な文字があります"},
    {"[audio]\n[audio]\n", 2, "セクションが２度あります: [audio]"},
    {"[row music\\]\n", 1, "スクリプトにない行です: [row music\\]"},
    {"[row se]\n", 1, "スクリプトにない行です: [row se]"},
    {"[row se\\]\n[row se\\]\n", 2, "セクションが２度あります: [row se\\]"},
    {"[audio]\r\nloudness = -23\r\n", 2, "不明なキーです: loudness"},
    {"[audio]\nclip_run 3\n", 2, "'=' がありません: clip_run 3"},
    {"[audio]\nclip_run = 3\nclip_run = 4\n", 3, "キーが２度あります: clip_run"},
    {"[audio]\nclip_run = 2.5\n", 2,
     "値が正しくありません (1以上の整数ではありません): clip_run = 2.5"},
    {"[audio]\nclip_run = 0\n", 2,
     "値が正しくありません (1以上の整数ではありません): clip_run = 0"},
    {"[audio]\n\ntrue_peak_max_dbtp = -1 dB\n", 3,
     "値が正しくありません (数値ではありません): true_peak_max_dbtp = -1 dB"},
    {"[audio]\ntrue_peak_max_dbtp =\n", 2,
     "値が正しくありません (数値ではありません): true_peak_max_dbtp = "},
    {"[audio]\nsilence_dbfs = 0\n", 2,
     "値が正しくありません (-200 以上 0 未満ではありません): silence_dbfs = 0"},
    {"[audio]\nhead_silence_max_ms = -1\n", 2,
     "値が正しくありません (負の値です): head_silence_max_ms = -1"},
    {"[audio]\nloudness_spread_lu = 0\n", 2,
     "値が正しくありません (0 より大きくありません): loudness_spread_lu = 0"},
    {"[audio]\noff = clipping, loud\n", 2, "不明な種類です: loud"},
    {"[audio]\noff = clipping,\n", 2, "不明な種類です: "},
    {"[audio]\nloudness_max_lufs = -20\nloudness_min_lufs = -18\n", 3,
     "loudness_min_lufs が loudness_max_lufs より大きくなっています"},
    {"[audio]\nloudness_min_lufs = -20\n[row se\\]\nloudness_max_lufs = -22\n", 4,
     "loudness_min_lufs が loudness_max_lufs より大きくなっています"},
    {"[audio]\nclip_run = 3\x01\n", 2, "行に 0 のバイトがあります"},
};

TEST(AudioSettingsTest, ErrorsNameTheLineAndWhatIsWrong) {
  for (const ErrorCase& c : kErrors) {
    std::string text = c.text;
    // A zero byte cannot stand in a C string: "\x01" stands for it.
    for (char& b : text) {
      // Replaced after the copy into the std::string, so the length stays and the parser gets the
      // bytes behind the zero too.
      if (b == '\x01') b = '\0';
    }
    SCOPED_TRACE(text);
    AudioSettings settings;
    int line = 0;
    std::string error;
    EXPECT_FALSE(ParseAudioSettings(text, kRows, &settings, &line, &error));
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
