// The comparison of two folders by identity, shared by both platforms'
// choice of the chooser's start folder.
#include "app/start_folder.h"

#include "analysis/dir_reader.h"

bool same_folder(const std::string& a, const std::string& b) {
  folder_identity first;
  folder_identity second;
  const folder_handle folder_a = open_top_folder(a);
  const folder_handle folder_b = open_top_folder(b);
  return folder_a.is_open() && folder_b.is_open() && read_folder_identity(folder_a, &first) &&
         read_folder_identity(folder_b, &second) && first == second;
}
