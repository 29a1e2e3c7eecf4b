// The program's application object: the start and end of a run, the keys,
// messages and idle time of the loop, the error box, and what the whole
// program shares through it (the texts of "prompt.dat", the undo record).
#pragma once

#include "shell/CHostUlvraApp.h"
#include "shell/CUndoData.h"

#include <string>

class CDragNDrop;
class CFileSp;
class CIxText;
class CResourceEnv;
template <typename T>
class CSpoolDynTable;

// Where the spool environments put their scratch files, from the free
// space of the temporary folder's volume: there when it has more than 2 MB,
// else beside the program.
inline constexpr unsigned long long kTemporarySpaceNeeded = 2097152;
// Beside the program they need at least 20 MB.
inline constexpr unsigned long long kApplicationSpaceNeeded = 20971520;
bool ScratchInTemporaryFolder(unsigned long long freeBytes);
bool EnoughApplicationSpace(unsigned long long freeBytes);

class CZavideza : public CHostUlvraApp {
public:
    // The product's title, the application's name.
    static constexpr const char* kTitle = "Orvane";
    static constexpr long kIconId = 101;
    static constexpr unsigned long kErrorTextSize = 256;

    explicit CZavideza(const CPlatformParms& parms, const char* commandLine = nullptr);
    CZavideza(const CZavideza&) = delete;
    CZavideza& operator=(const CZavideza&) = delete;
    ~CZavideza() override;

    // The running program's object, null when there is none or it is not one.
    static CZavideza* Appl();

    // "prompt.dat" and its "Ask Strings": 0, the error of opening the file,
    // or 9 when the list cannot be made or held. Both stay until closed.
    long OpenAskStrings();
    void CloseAskStrings();
    CIxText* AskStrings() const { return askStrings; }
    CResourceEnv* PromptEnv() const { return promptEnv; }

    // The files named on the command line go to drag and drop (as named at
    // start), once: the in room hands them as it is built, and start-up
    // after the room system when nothing did.
    void HandCommandLine();

    CUndoData& UndoData() { return undo; }
    const char* CommandLine() const { return commandLine; }
    // The number of the window message that asks whether to cancel AutoPlay.
    UINT AutoPlayCancelMessage() const { return autoPlayCancel; }
    CDragNDrop* DragNDrop() const { return dragNDrop; }
    // The files deleted at the end of the run (the temporary Show Pages).
    CSpoolDynTable<CFileSp>* TemporaryFiles() const { return temporaryFiles; }

    void Process() override;
    void Dispatch() override;
    bool UserCancelDown() override;
    // Shown in the system's character set, cut to 255 characters.
    void NotifyError(const char* text) override;
    long DispatchKeyDown(CPlatformData& data) override;
    long DispatchWindowsMessage(CPlatformData& data) override;
    void Stop() override;
    // What Stop asks first: the undo record dropped, then no while an edit
    // dialog is open (a beep), and no when the user keeps a changed show
    // (cancel, a failed save, a question not answered).
    bool MayStop();
    // The window's close box and a stop signal from the session: they end
    // the run with an edit dialog open too, the dialog closed first (as its
    // cancel), then the quit as without one. Quit itself keeps refusing.
    long HandleClose(CPlatformData* data) override;

protected:
    void CreateEnvironments(const CFileSp* objectsFile, const CFileSp* discardFile, const CFileSp* spoolFile) override;
    void StartingExtras() override;
    void RunBegin() override;
    void RunEnd() override;
    // The steps of RunBegin after the main canvas: 0, or the code told.
    long StartRooms();

private:
    const char* commandLine = nullptr;
    // The copy drag and drop reads the command line's names from.
    std::string commandText;
    CDragNDrop* dragNDrop = nullptr;
    CSpoolDynTable<CFileSp>* temporaryFiles = nullptr;
    bool roomsBuilt = false;
    bool commandLineHanded = false;
    CResourceEnv* promptEnv = nullptr;
    CIxText* askStrings = nullptr;
    CUndoData undo;
    UINT autoPlayCancel = 0;
};
