// A child program of the save file's kill test: the save machine over the real file layer, saving
// in a loop with a different total distance each time and printing each total once its save has
// completed. The test kills it at random moments and checks that "save.dat" is whole.
//
// Usage: save_file_writer DOCUMENTS_FOLDER

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "game/core/game_context.h"
#include "game/economy/save_file.h"

#include <cstdio>
#include <fstream>

namespace
{
class WriterGame : public GameContext
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
};

// The total distance of the file a killed writer left, so that each run goes on from it.
int StoredTotal(const char* folder)
{
    std::ifstream in(std::string(folder) + "/" + Save::c_fileName, std::ios::binary);
    unsigned char bytes[40] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof(bytes)))
        return 0;
    // Version, tag, then the main block, whose total distance is at offset 28.
    return bytes[36] | (bytes[37] << 8) | (bytes[38] << 16) | (bytes[39] << 24);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: save_file_writer DOCUMENTS_FOLDER\n");
        return 2;
    }
    auto* save = new Plinth::FileSystem_Direct();
    save->Initialise(argv[1], false);
    FileManager::GetInstance()->AddSystem(save, StringHash("save", 4), 2);

    WriterGame game;
    GameSave_Init(game);
    Save::instance.SetDone(true);
    int total = StoredTotal(argv[1]);
    for (;;)
    {
        ++total;
        game.runRecords.totalDistance = total;
        game.runRecords.bestScore = total * 7;
        GameSave_Save(game);
        // One step a frame, as the game runs it.
        while (!Save::instance.IsDone())
            Save::instance.Update();
        if (Save::instance.GetResult() != Save::ResultSucceeded)
        {
            std::fprintf(stderr, "save_file_writer: a save failed\n");
            return 1;
        }
        std::printf("%d\n", total);
        std::fflush(stdout);
    }
}
