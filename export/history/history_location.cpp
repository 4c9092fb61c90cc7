// Where a history is: a file (SQLite) or a server's URL (PostgreSQL), and
// how messages show it:
//
//   history.sqlite
//   postgresql://ci:secret@db.example.com:5432/veldora?sslmode=require  ->  postgresql://ci@db.example.com:5432/veldora?sslmode=require
#include "export/history/history_core.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kSchemes[] = {"postgresql://", "postgres://"};

// The password of a URL's user ("user:password@host") and of its query
// ("?password=..."), dropped.
std::string withoutPassword(const std::string& url, size_t authority) {
  std::string shown = url;
  const size_t end = std::min(shown.find('/', authority), shown.find('?', authority));
  const size_t at = shown.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at != std::string::npos && at >= authority) {
    const size_t colon = shown.find(':', authority);
    if (colon < at) shown.erase(colon, at - colon);
  }
  const size_t query = shown.find('?', authority);
  if (query == std::string::npos) return shown;
  std::string kept;
  for (size_t start = query + 1; start <= shown.size();) {
    size_t stop = shown.find('&', start);
    if (stop == std::string::npos) stop = shown.size();
    const std::string pair = shown.substr(start, stop - start);
    if (pair.compare(0, 9, "password=") != 0 && !pair.empty()) kept += (kept.empty() ? "" : "&") + pair;
    start = stop + 1;
  }
  return shown.substr(0, query) + (kept.empty() ? "" : "?" + kept);
}

}  // namespace

bool isHistoryServer(const std::string& location) {
  for (const char* scheme : kSchemes)
    if (location.compare(0, strlen(scheme), scheme) == 0) return true;
  return false;
}

bool looksLikeHistory(const std::string& location) {
  return isHistoryServer(location) || isSqliteFile(location);
}

std::string shownLocation(const std::string& location) {
  if (!isHistoryServer(location)) return location;
  return withoutPassword(location, location.find("://") + 3);
}

std::unique_ptr<HistoryStore> openHistory(const std::string& location, const std::string& project,
                                          HistoryAccess access, std::string* error) {
  return isHistoryServer(location) ? openPostgresHistory(location, project, access, error)
                                   : openSqliteHistory(location, project, access, error);
}
