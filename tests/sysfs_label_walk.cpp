// sysfs_label_walk: what a /sys relabelling walk of Android 5.1, 6.0 or 7.1 makes of given
// file_contexts lines: init's restorecon_recursive("/sys") at start, ueventd's of each
// device's folder.
//
//   sysfs_label_walk FILE_CONTEXTS TREE [KEY_ROOT]
//       Walks TREE as 5.1's libselinux does (fts, physical: links are not followed), each
//       path looked up as KEY_ROOT followed by its part below TREE (KEY_ROOT is TREE by
//       default). A directory that no line could match at or below is skipped, as the walk
//       skips it (selabel_partial_match). Prints, in the walk's order:
//         enter KEY           each directory the walk enters
//         label KEY CONTEXT   each file there that one of the lines labels
//   sysfs_label_walk --lookup FILE_CONTEXTS KEY...
//       The label each KEY gets as a regular file, looked up by that path as given, or
//       "none": as 5.1's restorecon of init's looks a node up by the path it is given, and
//       6.0's and 7.1's by its real path (the caller resolves it).
#include <fts.h>
#include <selinux/label.h>
#include <selinux/selinux.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

selabel_handle* Open_Contexts(const char* path)
{
    selinux_opt options[] = {{SELABEL_OPT_PATH, path}};
    selabel_handle* handle = selabel_open(SELABEL_CTX_FILE, options, 1);
    if (!handle)
        perror(path);
    return handle;
}

std::string Label(selabel_handle* handle, const std::string& key, mode_t mode)
{
    char* context = nullptr;
    if (selabel_lookup(handle, &context, key.c_str(), mode) < 0)
        return "";
    std::string label = context;
    freecon(context);
    return label;
}

int Lookup(selabel_handle* handle, char** keys)
{
    for (; *keys; keys++) {
        const std::string label = Label(handle, *keys, S_IFREG);
        printf("%s %s\n", *keys, label.empty() ? "none" : label.c_str());
    }
    return 0;
}

int Walk(selabel_handle* handle, const char* tree, const char* key_root)
{
    char* const paths[] = {const_cast<char*>(tree), nullptr};
    FTS* fts = fts_open(paths, FTS_COMFOLLOW | FTS_NOCHDIR | FTS_XDEV | FTS_PHYSICAL, nullptr);
    if (!fts) {
        perror(tree);
        return 2;
    }
    const size_t below = strlen(tree);
    for (FTSENT* entry; (entry = fts_read(fts));) {
        const std::string key = key_root + std::string(entry->fts_path + below);
        switch (entry->fts_info) {
        case FTS_DP:
            continue;
        case FTS_DNR:
        case FTS_NS:
        case FTS_ERR:
            fts_set(fts, entry, FTS_SKIP);
            continue;
        case FTS_D:
            if (!selabel_partial_match(handle, key.c_str())) {
                fts_set(fts, entry, FTS_SKIP);
                continue;
            }
            printf("enter %s\n", key.c_str());
            [[fallthrough]];  // the folder itself is relabelled too
        default:
            if (const std::string label = Label(handle, key, entry->fts_statp->st_mode); !label.empty())
                printf("label %s %s\n", key.c_str(), label.c_str());
        }
    }
    fts_close(fts);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool lookup = argc >= 3 && strcmp(argv[1], "--lookup") == 0;
    if (!lookup && (argc < 3 || argc > 4)) {
        fprintf(stderr, "usage: sysfs_label_walk FILE_CONTEXTS TREE [KEY_ROOT]\n"
                        "       sysfs_label_walk --lookup FILE_CONTEXTS KEY...\n");
        return 2;
    }
    selabel_handle* handle = Open_Contexts(argv[lookup ? 2 : 1]);
    if (!handle)
        return 2;
    const int status = lookup ? Lookup(handle, argv + 3) : Walk(handle, argv[2], argc == 4 ? argv[3] : argv[2]);
    selabel_close(handle);
    return status;
}
