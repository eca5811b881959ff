// The folder goes to the opener as one argument of posix_spawnp: no shell
// ever sees the name, so spaces, quotes and `$` are only bytes.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <system_error>
#include <thread>
#include <vector>

#include "app/folder_opener.h"

extern char** environ;

std::string open_in_file_manager(const std::string& folder, const std::string& opener) {
  struct stat info {};
  if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "it is no longer a folder";
  std::string argument = folder;
  if (argument.front() != '/') argument.insert(0, "./");
  std::vector<char> program(opener.begin(), opener.end());
  program.push_back('\0');
  std::vector<char> path(argument.begin(), argument.end());
  path.push_back('\0');
  char* const argv[] = {program.data(), path.data(), nullptr};
  pid_t child = 0;
  if (const int failed = posix_spawnp(&child, program.data(), nullptr, nullptr, argv, environ);
      failed != 0) {
    return "no program opens folders here (" + opener + ": " +
           std::generic_category().message(failed) + ")";
  }
  // The opener may outlive its start by as long as the file manager runs;
  // a thread of its own waits for it, so that it leaves no zombie and the
  // window never waits. Without a thread (the process is at its limit) the
  // opener still runs; it stays unreaped until the program ends.
  try {
    std::thread([child] {
      int status = 0;
      waitpid(child, &status, 0);
    }).detach();
  } catch (const std::system_error&) {
  }
  return {};
}
