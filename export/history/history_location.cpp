// Where a history is: a file (SQLite) or a server's URL (PostgreSQL), and
// how messages show it:
//
//   history.sqlite                                                     ->  history.sqlite
//   postgresql://ci:secret@db.example.com:5432/veldora?sslmode=require  ->  db.example.com:5432
//
// A server is named by its host and port alone: never a password, and the
// form its connection failures take ("db.example.com:5432: connection
// refused").
#include "export/history/history_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kSchemes[] = {"postgresql://", "postgres://"};

// The server's "HOST:PORT" from the URL's authority, past its user and
// password; where the URL names none, libpq's PGHOST and PGPORT, else its
// defaults.
std::string serverName(const std::string& url, size_t authority) {
  const size_t end = std::min({url.find('/', authority), url.find('?', authority), url.size()});
  std::string hostPort = url.substr(authority, end - authority);
  const size_t at = hostPort.rfind('@');
  if (at != std::string::npos) hostPort.erase(0, at + 1);
  const size_t colon = hostPort.rfind(':');
  std::string host = hostPort.substr(0, colon);
  std::string port = colon == std::string::npos ? std::string() : hostPort.substr(colon + 1);
  const char* envHost = getenv("PGHOST");
  const char* envPort = getenv("PGPORT");
  if (host.empty()) host = envHost && *envHost ? envHost : "localhost";
  if (port.empty()) port = envPort && *envPort ? envPort : "5432";
  return host + ":" + port;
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
  return serverName(location, location.find("://") + 3);
}

std::unique_ptr<HistoryStore> openHistory(const std::string& location, const std::string& project,
                                          HistoryAccess access, std::string* error) {
  return isHistoryServer(location) ? openPostgresHistory(location, project, access, error)
                                   : openSqliteHistory(location, project, access, error);
}
