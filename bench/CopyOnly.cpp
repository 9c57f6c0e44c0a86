// The copy-only baseline of the output-heavy figure, done by one process: reads the recording in
// 1 MiB blocks and, as it goes, writes the given byte counts into vantrix.coo, vantrix.vel and
// test.vel in the working directory (left in place: written from their start, then cut after
// the count), in 256 KiB writes, each file in step with the share of the recording read, as a
// run writes them. What is left of a run once the record walk and the lines cost nothing.
//
//   copy_only RECORDING COO_BYTES VEL_BYTES TEST_BYTES
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: copy_only RECORDING COO_BYTES VEL_BYTES TEST_BYTES\n");
    return 2;
  }
  const int recording = ::open(argv[1], O_RDONLY);
  if (recording < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const off_t total = ::lseek(recording, 0, SEEK_END);
  ::lseek(recording, 0, SEEK_SET);
  const char* const names[] = {"vantrix.coo", "vantrix.vel", "test.vel"};
  int files[3];
  std::int64_t target[3], written[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    files[i] = ::open(names[i], O_WRONLY | O_CREAT, 0644);
    if (files[i] < 0) {
      std::perror(names[i]);
      return 1;
    }
    target[i] = std::strtoll(argv[2 + i], nullptr, 10);
  }
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  constexpr std::int64_t kWrite = std::int64_t{1} << 18;
  std::vector<char> block(kBlock), lines(static_cast<std::size_t>(kWrite), ' ');
  std::int64_t read = 0;
  for (;;) {
    const ssize_t got = ::read(recording, block.data(), kBlock);
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    read += got;
    for (int i = 0; i < 3; ++i) {
      const std::int64_t due = total > 0 ? target[i] * read / total : target[i];
      while (written[i] + kWrite <= due || (got == 0 && written[i] < target[i])) {
        const std::int64_t n = std::min(kWrite, target[i] - written[i]);
        if (::write(files[i], lines.data(), static_cast<std::size_t>(n)) != n) {
          std::perror(names[i]);
          return 1;
        }
        written[i] += n;
      }
    }
    if (got == 0) break;
  }
  for (int i = 0; i < 3; ++i)
    if (::ftruncate(files[i], target[i]) != 0 || ::close(files[i]) != 0) {
      std::perror(names[i]);
      return 1;
    }
  ::close(recording);
  return 0;
}
