// Where a printer's page picture is written for the library to download: a
// folder of the server's own (private to its user) in PAPPL's temporary
// folder, with a folder for each printer holding the one file LQRXPAGE.img.
// A printer prints one job at a time, so its file is reused job after job:
// no file or folder is made or removed per job. The folders go when the
// server ends (RemovePagePictures).
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include "app.h"

namespace lqrxapp {
namespace {

class PageFolders {
public:
    void Remove() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int id : printers_) {
            const std::string folder = Folder(id);
            unlink((folder + "/" + kPagePictureFile).c_str());
            rmdir(folder.c_str());
        }
        if (!root_.empty()) rmdir(root_.c_str());
        printers_.clear();
        root_.clear();
    }
    std::string Path(int printer_id) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (root_.empty()) {
            std::string pattern = std::string(papplGetTempDir()) + "/lqrx-printer-app-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr) return "";
            root_ = pattern;
        }
        const std::string folder = Folder(printer_id);
        if (printers_.count(printer_id) == 0) {
            if (mkdir(folder.c_str(), 0700) != 0) return "";
            printers_.insert(printer_id);
        }
        return folder + "/" + kPagePictureFile;
    }

private:
    std::string Folder(int id) const { return root_ + "/printer-" + std::to_string(id); }

    std::mutex mutex_;
    std::string root_;
    std::set<int> printers_;
};

// Never destroyed: PAPPL's threads may still print while the program exits.
PageFolders& g_folders = *new PageFolders;

}  // namespace

std::string PagePicturePath(pappl_printer_t* printer) { return g_folders.Path(papplPrinterGetID(printer)); }

void RemovePagePictures() { g_folders.Remove(); }

}  // namespace lqrxapp
