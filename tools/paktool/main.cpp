/*
 * Builds the paktool command line with CLI11 and runs exactly one subcommand. Each subcommand
 * binds its arguments and flags into variables shared by all subcommands, and its callback passes
 * them to the matching PakTool method and keeps the returned exit status. Sharing pak, dir, name
 * and opts between subcommands works because only one subcommand runs per call. When
 * ToolCommandLine::parse returns kGoOn, the status the callback left is returned; any other result
 * of parse is returned as it stands.
 */
#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "PakTool.h"
#include "ToolCommandLine.h"
#include "platform/System.h"

namespace {

// Every CLI11 value arrives as a UTF-8 std::string and passes through here before it reaches
// PakTool, which takes String.
String arg(const std::string& utf8) {
    return String::fromUtf8(utf8);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before parsing, so it already holds for every write that any command makes.
    platform::system().failWritesBeyondFileSizeLimit();
    CLI::App app{"paktool: create, inspect and change pack files; write a patch file list",
                 "paktool"};
    // Exactly one subcommand: none, or two in one call, is rejected by the parser, so at most one
    // callback ever sets status.
    app.require_subcommand(1);
    ToolCommandLine::addVersion(app, __DATE__, __TIME__);
    PakTool tool;
    PakTool::EntryOptions opts;
    std::string pak, dir, file, name, key;
    std::vector<std::string> files;
    PakTool::ListOptions listOptions;
    // CLI11 binds --serial into a plain integer. The flist callback copies it into the optional
    // only when the option was given, so "--serial 0" stays distinct from no serial at all.
    uint32_t serial = 0;
    bool longForm = false;
    // Overwritten by whichever subcommand callback runs, and read only when parsing says to go on.
    int status = PakTool::kOk;

    auto* create = app.add_subcommand("create", "Pack every file below DIR into OUT.pak");
    create->add_option("OUT", pak, "the pack to write")->required();
    create->add_option("DIR", dir, "the folder whose files become entries")->required();
    create->add_flag("--store", opts.store, "store entries without compression");
    create->add_flag("--unpack", opts.unpack,
                     "crc of each entry's content (the rule of .unpack packs)");
    create->add_flag("--no-namelist", opts.noNameList, "write no name.list entry");
    create->add_flag("--parents", opts.parents, "make every missing folder of OUT's path");
    // The lambdas capture by reference, so opts and the strings are read when the callback runs,
    // after parsing has filled them.
    create->callback([&] { status = tool.create(arg(pak), arg(dir), opts); });

    auto* list = app.add_subcommand("list", "List the entries of a pack");
    list->add_option("PAK", pak, "the pack")->required();
    list->add_flag("--long", longForm, "show hash, crc, sizes, offset and type");
    list->callback([&] { status = tool.list(arg(pak), longForm); });

    auto* extract = app.add_subcommand("extract", "Write every entry of a pack below DIR");
    extract->add_option("PAK", pak, "the pack")->required();
    extract->add_option("DIR", dir, "the target folder")->required();
    extract->add_flag("--parents", opts.parents, "make every missing folder of DIR's path");
    // extract takes only --parents from the shared options; --store and --unpack are never bound
    // on this subcommand.
    extract->callback([&] { status = tool.extract(arg(pak), arg(dir), opts.parents); });

    auto* verify = app.add_subcommand("verify", "Check a pack and every entry's checksum");
    verify->add_option("PAK", pak, "the pack")->required();
    verify->add_flag("--unpack", opts.unpack, "crcs cover the content (implied by .unpack)");
    // Without --unpack, PakTool can still treat a pack as "unpack" from its extension
    // (isUnpackPack).
    verify->callback([&] { status = tool.verify(arg(pak), opts.unpack); });

    auto* add = app.add_subcommand("add", "Add or replace one entry");
    add->add_option("PAK", pak, "the pack")->required();
    add->add_option("FILE", file, "the file to store")->required();
    add->add_option("--name", name, "the entry's name, with \\ separators")->required();
    add->add_flag("--store", opts.store, "store without compression");
    add->add_flag("--unpack", opts.unpack, "crc of the content (implied by .unpack)");
    add->callback([&] { status = tool.add(arg(pak), arg(file), arg(name), opts); });

    auto* rm = app.add_subcommand("rm", "Remove one entry");
    rm->add_option("PAK", pak, "the pack")->required();
    rm->add_option("NAME", name, "the entry's name")->required();
    rm->callback([&] { status = tool.remove(arg(pak), arg(name)); });

    auto* compact = app.add_subcommand("compact", "Rewrite a pack without holes");
    compact->add_option("PAK", pak, "the pack")->required();
    compact->callback([&] { status = tool.compact(arg(pak)); });

    auto* flist = app.add_subcommand("flist", "Write PATCHDIR/velka2.flist for every pack below");
    flist->add_option("PATCHDIR", dir, "the patch directory")->required();
    flist->add_option("--time", listOptions.time,
                      "the list's time text (default: now, \"YYYY-MM-DD HH\")");
    auto* serialOption = flist->add_option(
        "--serial", serial, "the list's serial, never lower than before (default: now, seconds)");
    flist->add_flag("--allow-empty", listOptions.allowEmpty, "write a list that names no pack");
    flist->callback([&] {
        // Counts as true only when --serial appeared on the command line; otherwise
        // listOptions.serial stays unset and flist uses the current time.
        if (*serialOption)
            listOptions.serial = serial;
        status = tool.flist(arg(dir), listOptions);
    });

    auto* keygen = app.add_subcommand(
        "keygen", "Make a publisher key pair: SECRET (keep it offline) and SECRET.pub");
    keygen->add_option("SECRET", key, "the secret key file to create")->required();
    keygen->callback([&] { status = tool.keygen(arg(key)); });

    auto* sign = app.add_subcommand("sign", "Write FILE.sig, the signature of each FILE");
    sign->add_option("--key", key, "the secret key file")->required();
    sign->add_option("FILE", files, "the lists to sign")->required();
    sign->callback([&] {
        std::vector<String> paths;
        for (const std::string& f : files) paths.push_back(arg(f));
        status = tool.sign(arg(key), paths);
    });

    int parsed = ToolCommandLine::parse(app, argc, argv);
    // An exit status from PakTool, or the parser's own result for help, version or bad usage.
    return parsed == ToolCommandLine::kGoOn ? status : parsed;
}
