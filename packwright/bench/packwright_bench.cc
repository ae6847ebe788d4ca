// Packs generated files into QPK volumes with the real bin/Packwright.so and
// compares the link's time with `cat` of the same files into one file
// followed by an fsync of that file (the link syncs every volume before it
// puts it in place), in the same run, from the page cache. Prints the
// medians and their ratio, and the ratio against `cat` alone.
//
//   packwright_bench [--mib N] [--files N] [--volumes N] [--rounds N] [--dir D]
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_linker_interface.h"
#include "component_export.h"
#include "platform/library.h"
#include "platform/threads.h"

namespace {

struct Options {
  int mib = 1000;
  int files = 200;
  int volumes = 5;
  int rounds = 7;
  std::string dir = "/tmp";
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool WriteSource(const std::string& path, size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<unsigned char>(x >> 16);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct CopyTimes {
  double cat = 0;       // `cat` alone
  double and_sync = 0;  // `cat`, then an fsync of its output
};

// Runs `cat sources... > target`, then syncs the target to the disk.
CopyTimes TimeCat(const std::vector<std::string>& sources, const std::string& target) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("cat"));
  for (const std::string& s : sources) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execvp("cat", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  CopyTimes times;
  times.cat = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cat failed\n");
    std::exit(1);
  }
  int fd = open(target.c_str(), O_RDONLY);
  if (fd < 0 || fsync(fd) != 0) {
    std::fprintf(stderr, "fsync of the copy failed\n");
    std::exit(1);
  }
  close(fd);
  times.and_sync = Seconds(start);
  return times;
}

// Links all sources, spread over the volumes, polling as the program does.
double TimeLink(CreateInterfaceFunction create, const std::vector<std::string>& sources,
                const std::string& base_name, int volumes) {
  IArchiveLinker* linker = static_cast<IArchiveLinker*>(create(&kArchiveLinkerId));
  if (linker == nullptr) std::exit(1);
  linker->SetBaseName(base_name.c_str());
  for (size_t i = 0; i < sources.size(); ++i) {
    int32_t volume = static_cast<int32_t>(1 + i * volumes / sources.size());
    linker->Register(volume, static_cast<int32_t>(i + 1), sources[i].c_str());
  }
  auto start = std::chrono::steady_clock::now();
  if (!linker->Start()) std::exit(1);
  int32_t error = 0;
  while (!linker->IsFinished(&error)) platform::SleepMilliseconds(5);
  double seconds = Seconds(start);
  linker->Release();
  if (error != kLinkOk) {
    std::fprintf(stderr, "link failed with error code %d\n", static_cast<int>(error));
    std::exit(1);
  }
  return seconds;
}

void RemoveOutputs(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".qpk") == 0 || name == "cat.out")) {
      unlink((folder + name).c_str());
    }
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key == "--mib") options.mib = std::atoi(argv[i + 1]);
    if (key == "--files") options.files = std::atoi(argv[i + 1]);
    if (key == "--volumes") options.volumes = std::atoi(argv[i + 1]);
    if (key == "--rounds") options.rounds = std::atoi(argv[i + 1]);
    if (key == "--dir") options.dir = argv[i + 1];
  }
  if (options.mib < 1 || options.files < 1 || options.volumes < 1 || options.volumes > 26 ||
      options.rounds < 1) {
    std::fprintf(stderr, "bad options\n");
    return 2;
  }

  platform::LibraryHandle library = platform::OpenComponentLibrary("Packwright.dll");
  auto create = reinterpret_cast<CreateInterfaceFunction>(
      platform::FindLibraryExport(library, kCreateInterfaceExport));
  if (create == nullptr) {
    std::fprintf(stderr, "Packwright.so not found beside the program\n");
    return 1;
  }

  std::string pattern = options.dir + "/packwright_bench_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return 1;
  const std::string folder = std::string(buffer.data()) + "/";

  // Sizes vary around the mean, so that the copy buffer grows now and then
  // and entries end at many different offsets within a sector.
  const uint64_t total = static_cast<uint64_t>(options.mib) << 20;
  const uint64_t mean = total / options.files;
  std::vector<std::string> sources;
  uint64_t bytes = 0;
  for (int i = 0; i < options.files; ++i) {
    uint64_t size = mean - mean / 4 + (mean / 2) * ((i * 37) % options.files) / options.files + i;
    std::string path = folder + "src" + std::to_string(i) + ".wav";
    if (!WriteSource(path, size, i)) return 1;
    sources.push_back(path);
    bytes += size;
  }
  const std::string cat_target = folder + "cat.out";
  const std::string base_name = folder + "bench";

  // One untimed pass of each brings sources and code into memory.
  TimeCat(sources, cat_target);
  RemoveOutputs(folder);
  TimeLink(create, sources, base_name, options.volumes);
  RemoveOutputs(folder);

  std::vector<double> cat_times;
  std::vector<double> reference_times;  // cat and fsync
  std::vector<double> link_times;
  for (int round = 0; round < options.rounds; ++round) {
    // Alternate which goes first, so neither always meets the other's
    // dirty pages.
    for (int turn = 0; turn < 2; ++turn) {
      sync();
      if ((round + turn) % 2 == 0) {
        const CopyTimes times = TimeCat(sources, cat_target);
        cat_times.push_back(times.cat);
        reference_times.push_back(times.and_sync);
      } else {
        link_times.push_back(TimeLink(create, sources, base_name, options.volumes));
      }
      RemoveOutputs(folder);
    }
  }

  const double gib = static_cast<double>(bytes) / (1 << 30);
  const double cat = Median(cat_times);
  const double reference = Median(reference_times);
  const double link = Median(link_times);
  const double fastest_link = *std::min_element(link_times.begin(), link_times.end());
  std::printf("%d files, %.1f MiB, %d volumes, %d rounds, in %s\n", options.files,
              static_cast<double>(bytes) / (1 << 20), options.volumes, options.rounds,
              options.dir.c_str());
  std::printf("cat       median %.3f s  %.2f GiB/s\n", cat, gib / cat);
  std::printf("cat+fsync median %.3f s  %.2f GiB/s\n", reference, gib / reference);
  std::printf("link      median %.3f s  %.2f GiB/s\n", link, gib / link);
  std::printf("ratio link/(cat+fsync) %.3f (medians), %.3f (fastest runs)\n", link / reference,
              fastest_link / *std::min_element(reference_times.begin(), reference_times.end()));
  std::printf("ratio link/cat         %.3f (medians), %.3f (fastest runs)\n", link / cat,
              fastest_link / *std::min_element(cat_times.begin(), cat_times.end()));
  if (std::getenv("PACKWRIGHT_BENCH_VERBOSE") != nullptr) {
    for (size_t i = 0; i < cat_times.size(); ++i) {
      std::printf("round %zu: cat %.3f s, cat+fsync %.3f s, link %.3f s\n", i + 1, cat_times[i],
                  reference_times[i], link_times[i]);
    }
  }

  for (const std::string& s : sources) unlink(s.c_str());
  rmdir(folder.c_str());
  platform::CloseComponentLibrary(library);
  return 0;
}
