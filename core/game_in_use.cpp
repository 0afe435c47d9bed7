/*
 * Asks the platform which programs run the game or use an archive of the remove's list, and tells
 * the player their names, joined by commas, in one finding.
 */
#include "game_in_use.h"

#include <string>
#include <vector>

#include "catalogue.h"
#include "closing_message.h"

bool TellGameInUse(Platform& platform) {
  std::vector<std::string> archives;
  for (const catalogue::RemoveTarget& row : catalogue::kRemoveOrder) archives.emplace_back(row.path);
  // The + 1 passes the constant without its first character.
  const std::vector<std::string> programs = platform.ProgramsUsingGame(catalogue::kGameExecutable + 1, archives);
  if (programs.empty()) return false;
  std::string names;
  for (const std::string& name : programs) names += (names.empty() ? "" : ", ") + name;
  Tell(platform, {Finding::What::GameInUse, names});
  return true;
}
