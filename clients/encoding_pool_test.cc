// The encoding pool: its threads or, for one job, the caller's own thread,
// and what becomes of a task the pool cannot take.
#include "clients/encoding_pool.h"

#include <memory>
#include <string>
#include <vector>

#include "clients/ogg_encoder_test_fixture.h"
#include "testing/test_system.h"

namespace {

class EncodingPoolTest : public OggEncoderTest {
 protected:
  void SetUp() override {
    OggEncoderTest::SetUp();
    WriteWav("se/se001.wav", 2000, 1700000001);
    WriteWav("se/se002.wav", 3000, 1700000002);
    dir_.Write("Dir.hed", "\"#SonBinder\" \"SOUNDWA.QPK\"\r\n\"a\" 1 \"se\\\" \"ogg\" 40 0\r\n");
    ASSERT_TRUE(script_.Load("Dir.hed"));
  }
  void TearDown() override {
    test_support::UnsetEnv("SOURCE_DATE_EPOCH");
    OggEncoderTest::TearDown();
  }

  // A task for `wav_name` of the row's folder, its source open.
  static std::unique_ptr<CEncodingTask> TaskFor(const std::string& wav_name) {
    std::unique_ptr<CEncodingTask> task(new CEncodingTask);
    task->source_path = CString("se\\") + wav_name.c_str();
    task->source.reset(new CFileReader);
    EXPECT_TRUE(task->source->Open(task->source_path));
    task->ratio = 40;
    CString ogg_name;
    EXPECT_TRUE(OggNameOf(wav_name.c_str(), &ogg_name));
    task->ogg_path = OggFolderOf("se\\") + ogg_name;
    task->name = wav_name.c_str();
    return task;
  }

  CLinkScript script_;
};

// One job encodes on the caller's thread before Submit returns; threads
// give the same files. The serial numbers follow the time in seconds unless
// SOURCE_DATE_EPOCH is set, so it is set: the two rounds may fall into two
// seconds.
TEST_F(EncodingPoolTest, ThreadsEncodeWhatTheCallersThreadEncodes) {
  test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
  const std::vector<std::string> wavs = {"se001.wav", "se002.wav"};
  std::vector<std::string> first_oggs;
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    COggEncoder encoder;
    ASSERT_TRUE(encoder.Init(script_));
    CEncodingPool pool;
    pool.Start(encoder, threads);
    std::vector<std::unique_ptr<CEncodingTask>> tasks;
    for (const std::string& wav : wavs) {
      tasks.push_back(TaskFor(wav));
      pool.Submit(tasks.back().get());
      if (threads == 1) {
        EXPECT_TRUE(pool.IsFinished(tasks.back().get()));
      }
    }
    for (const auto& task : tasks) {
      while (!pool.IsFinished(task.get())) pool.WaitForChange(50);
      EXPECT_FALSE(pool.IsDropped(task.get()));
      EXPECT_TRUE(task->succeeded());
      EXPECT_FALSE(task->from_cache);
      EXPECT_EQ(task->source, nullptr);  // closed once read
    }
    EXPECT_EQ(pool.GetQueuedCount(), 0);
    EXPECT_STREQ(pool.GetLongestRunning().GetText(), "");
    pool.Stop();
    std::vector<std::string> oggs;
    for (size_t i = 0; i < wavs.size(); ++i) {
      ASSERT_TRUE(encoder.Commit(OggFolderOf("se\\"), wavs[i].c_str(), 0, 40, tasks[i]->partial));
      oggs.push_back(dir_.Read("se/ogg/" + wavs[i].substr(0, 5) + ".ogg"));
      EXPECT_EQ(oggs.back().substr(0, 4), "OggS");
    }
    if (first_oggs.empty()) {
      first_oggs = oggs;
    } else {
      EXPECT_EQ(oggs, first_oggs);
    }
  }
}

// A task that asks for its file's measurement gets it once, whether the
// file is encoded (measured from the image the thread read) or only
// measured (from the file, in blocks, also on a pool without encoder
// objects): the numbers of the file measured directly.
TEST_F(EncodingPoolTest, TasksMeasureTheirFilesAsTheFileMeasures) {
  CFileReader reader;
  ASSERT_TRUE(reader.Open("se\\se002.wav"));
  const char* failure = nullptr;
  std::unique_ptr<CWaveFile> wave = CWaveFile::ReadFrom(reader, &failure);
  ASSERT_TRUE(wave);
  AudioMeasurement direct;
  ASSERT_EQ(MeasureWaveData(reader, *wave, -50, &direct), MeasureResult::kMeasured);
  ASSERT_EQ(direct.frames, 3000u);
  enum class Pool { kEncoders, kMeasuring };
  struct Case {
    Pool pool;
    bool encode;
  };
  const Case cases[] = {
      {Pool::kEncoders, true}, {Pool::kEncoders, false}, {Pool::kMeasuring, false}};
  for (int threads : {1, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << threads << " threads, measuring pool "
                                      << (c.pool == Pool::kMeasuring) << ", encode " << c.encode);
      COggEncoder encoder;
      ASSERT_TRUE(encoder.Init(script_));
      CEncodingPool pool;
      if (c.pool == Pool::kMeasuring) {
        pool.StartMeasuring(threads);
      } else {
        pool.Start(encoder, threads);
      }
      std::unique_ptr<CEncodingTask> task = TaskFor("se002.wav");
      task->encode = c.encode;
      task->measure.wanted = true;
      task->measure.wave = *wave;
      task->measure.silence_dbfs = -50;
      pool.Submit(task.get());
      while (!pool.IsFinished(task.get())) pool.WaitForChange(50);
      pool.Stop();
      EXPECT_EQ(task->source, nullptr);  // closed
      ASSERT_EQ(task->measure.result, MeasureResult::kMeasured);
      const AudioMeasurement& m = task->measure.measurement;
      EXPECT_EQ(m.frames, direct.frames);
      EXPECT_EQ(m.lufs, direct.lufs);
      EXPECT_EQ(m.true_peak_dbtp, direct.true_peak_dbtp);
      EXPECT_EQ(m.head_silence_ms, direct.head_silence_ms);
      EXPECT_EQ(m.silence_dbfs, -50);
      EXPECT_EQ(task->succeeded(), c.encode);
      if (c.encode) {
        COggEncoder::Discard(task->partial);
      } else {
        EXPECT_EQ(task->partial, "");  // nothing written
      }
      EXPECT_FALSE(test_support::Exists(dir_.Path("se/ogg/se002.ogg")));
    }
  }
}

// Without an encoder object (a client that did not start) every task fails
// at once, without a word and without a file.
TEST_F(EncodingPoolTest, WithoutAnEncoderObjectEveryTaskFailsAtOnce) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    COggEncoder encoder;  // never started: it gives no encoder object
    CEncodingPool pool;
    pool.Start(encoder, threads);
    std::unique_ptr<CEncodingTask> task = TaskFor("se001.wav");
    testing::internal::CaptureStderr();
    pool.Submit(task.get());
    EXPECT_TRUE(pool.IsFinished(task.get()));
    EXPECT_FALSE(pool.IsDropped(task.get()));
    EXPECT_EQ(task->outcome.result, EncodeOutcome::Result::kFailed);
    EXPECT_EQ(task->partial, "");
    pool.Stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir_.Names("se/ogg"), std::vector<std::string>{});
  }
}

// A pool that stops, or drops what is queued, takes no task afterwards: it
// is dropped as it is submitted, its source untouched.
TEST_F(EncodingPoolTest, AfterStopOrDropQueuedATaskIsDroppedUntouched) {
  const struct {
    int threads;
    bool stop;  // Stop, or else DropQueued
  } cases[] = {{1, true}, {3, true}, {1, false}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.threads << (c.stop ? " threads, stopped" : " threads, dropped"));
    test_support::ClearFolder("se/ogg");  // the timetable of the case before
    COggEncoder encoder;
    ASSERT_TRUE(encoder.Init(script_));
    CEncodingPool pool;
    pool.Start(encoder, c.threads);
    if (c.stop) {
      pool.Stop();
    } else {
      pool.DropQueued();
    }
    std::unique_ptr<CEncodingTask> task = TaskFor("se001.wav");
    pool.Submit(task.get());
    EXPECT_TRUE(pool.IsFinished(task.get()));
    EXPECT_TRUE(pool.IsDropped(task.get()));
    EXPECT_EQ(task->outcome.result, EncodeOutcome::Result::kFailed);
    EXPECT_EQ(task->partial, "");
    EXPECT_NE(task->source, nullptr);
    EXPECT_EQ(pool.GetQueuedCount(), 0);
    pool.Stop();
    EXPECT_EQ(dir_.Names("se/ogg"), std::vector<std::string>{});
  }
}

}  // namespace
