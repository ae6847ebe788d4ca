/* The floor of an unchanged rerun, in plain C: what any rerun must do to
 * learn that nothing changed, done as simply as the system allows.
 *
 *   rerun_floor WAV_FOLDER [OGG_FOLDER]
 *
 * Lists WAV_FOLDER and opens each "*.wav" file and reads its first 4 KiB;
 * lists OGG_FOLDER, when given, and stats each "*.ogg" file. Exit code 0,
 * or 1 when a folder or file cannot be read. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static int EndsWith(const char* name, const char* tail) {
  size_t n = strlen(name), t = strlen(tail);
  return n >= t && strcasecmp(name + n - t, tail) == 0;
}

int main(int argc, char** argv) {
  static char buffer[4096];
  char path[4096];
  for (int a = 1; a < argc && a <= 2; ++a) {
    DIR* dir = opendir(argv[a]);
    if (dir == NULL) return 1;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
      if (snprintf(path, sizeof(path), "%s/%s", argv[a], e->d_name) >= (int)sizeof(path)) return 1;
      if (a == 1 && EndsWith(e->d_name, ".wav")) {
        int fd = open(path, O_RDONLY);
        if (fd < 0 || read(fd, buffer, sizeof(buffer)) < 0) return 1;
        close(fd);
      } else if (a == 2 && EndsWith(e->d_name, ".ogg")) {
        struct stat st;
        if (stat(path, &st) != 0) return 1;
      }
    }
    closedir(dir);
  }
  return 0;
}
