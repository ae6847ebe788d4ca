// Several encoder objects encoding on several threads at once: each call
// must give exactly the bytes that the same call gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "testing/test_system.h"
#include "testing/vorbis_support.h"

namespace tunepress_test {
namespace {

using namespace test_support;

struct Job {
  Bytes image;
  float quality;
};

// Sources that take different paths through the encoder: mono and stereo,
// 8 and 16 bits, two rates, lengths from empty to over a second.
std::vector<Job> Jobs() {
  std::vector<Job> jobs;
  const struct {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t frames;
    float quality;
  } shapes[] = {
      {2, 44100, 16, 50000, 0.4f}, {1, 22050, 16, 30000, 0.1f}, {1, 22050, 8, 20000, 0.7f},
      {2, 44100, 8, 12000, 1.0f},  {2, 44100, 16, 0, 0.4f},     {1, 44100, 16, 1500, 0.0f},
  };
  uint32_t seed = 0;
  for (const auto& s : shapes) {
    ++seed;
    WaveLayout layout;
    layout.channels = s.channels;
    layout.sample_rate = s.rate;
    layout.bits = s.bits;
    auto signal = [seed](uint32_t frame, uint32_t channel) {
      return 0.5 * std::sin(0.01 * (seed + 1) * frame + channel) + 0.1 * TestSignal(frame, channel);
    };
    layout.data =
        s.bits == 16 ? Pcm16(s.frames, s.channels, signal) : Pcm8(s.frames, s.channels, signal);
    jobs.push_back({MakeWave(layout), s.quality});
  }
  return jobs;
}

bool EncodeWith(IOggEncoder* encoder, const Job& job, Bytes* out) {
  RecordingMemory memory;
  if (!encoder->Encode(job.image.data(), static_cast<int32_t>(job.image.size()), job.quality,
                       &memory)) {
    return false;
  }
  *out = memory.bytes;
  return true;
}

TEST(ConcurrentEncodingTest, ManyThreadsGiveTheBytesOfOneAtATime) {
  // A fixed serial number, so that streams of different seconds compare.
  test_support::SetEnv("SOURCE_DATE_EPOCH", "1700000000");
  TunepressLibrary library;
  ASSERT_TRUE(library.ok());
  const std::vector<Job> jobs = Jobs();

  std::vector<Bytes> alone(jobs.size());
  {
    IOggEncoder* encoder = library.CreateEncoder();
    ASSERT_NE(encoder, nullptr);
    for (size_t i = 0; i < jobs.size(); ++i) ASSERT_TRUE(EncodeWith(encoder, jobs[i], &alone[i]));
    EXPECT_EQ(encoder->Release(), 0);
  }

  constexpr int kThreads = 16;
  constexpr int kRounds = 3;
  std::vector<std::vector<Bytes>> results(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      IOggEncoder* encoder = library.CreateEncoder();
      if (encoder == nullptr) {
        failures[t] = 1;
        return;
      }
      // Every thread starts encoding at about the same moment.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < jobs.size(); ++k) {
          // Each thread walks the sources from a different place.
          const size_t i = (k + static_cast<size_t>(t)) % jobs.size();
          Bytes bytes;
          if (!EncodeWith(encoder, jobs[i], &bytes)) ++failures[t];
          results[t].push_back(bytes);
        }
      }
      // References taken and dropped while other threads do the same.
      for (int r = 0; r < 1000; ++r) {
        encoder->AddRef();
        encoder->Release();
      }
      if (encoder->Release() != 0) ++failures[t];
    });
  }
  for (std::thread& thread : threads) thread.join();
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(failures[t], 0);
    ASSERT_EQ(results[t].size(), jobs.size() * kRounds);
    for (size_t n = 0; n < results[t].size(); ++n) {
      const size_t i = (n % jobs.size() + static_cast<size_t>(t)) % jobs.size();
      EXPECT_TRUE(results[t][n] == alone[i]) << "source " << i << ", call " << n;
    }
  }
}

TEST(ConcurrentEncodingTest, SourceDateEpochGivesTheSameStreamInAnySecond) {
  test_support::SetEnv("SOURCE_DATE_EPOCH", "86400");
  TunepressLibrary library;
  ASSERT_TRUE(library.ok());
  IOggEncoder* encoder = library.CreateEncoder();
  ASSERT_NE(encoder, nullptr);
  const Job job = Jobs()[1];
  Bytes first;
  ASSERT_TRUE(EncodeWith(encoder, job, &first));
  std::vector<PageInfo> pages;
  ASSERT_TRUE(ParsePages(first, &pages));
  // The generator's first value for the seed 86400.
  uint32_t state = 86400u * 214013u + 2531011u;
  EXPECT_EQ(pages[0].serial, (state >> 16) & 0x7FFFu);
  // Over a second later the stream is still the same, byte for byte.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Bytes second;
  ASSERT_TRUE(EncodeWith(encoder, job, &second));
  EXPECT_TRUE(first == second);
  EXPECT_EQ(encoder->Release(), 0);
  test_support::UnsetEnv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace tunepress_test
