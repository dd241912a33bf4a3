#pragma once

// The start-up check of the client's static data. A client whose set did not load keeps no
// definitions: it hands out no cloud objects, and nothing the player earns would be kept. So the
// provider refuses to start over one, and says which shipped file is at fault and why.

#include <string>

namespace Aerie
{
class Client;
}

namespace Plinth
{
// The five cloud objects the game keeps its player in.
constexpr const char* c_aerieObjectNames[] = {"save", "strings", "events", "medals", "ach"};

struct AerieStaticDataFault
{
    std::string m_file;   // a file of the shipped set ("cloudObjects.offline"), or the set's folder
    std::string m_reason; // in words
};

// True when the client's static data defines the five objects. Else false, with the first file of
// the offline set in applicationFolder (with its trailing '/') that does not load and why, or the
// cloud objects' file and the object it lacks.
bool CheckAerieStaticData(Aerie::Client& client, const std::string& applicationFolder, AerieStaticDataFault& fault);
} // namespace Plinth
