// dictgen: turns a pronunciation source into a gzip-compressed BK64DICT file
// for embedding, and prints its entry count.
//
//   dictgen english-npm      <index.js>               <out.gz>
//   dictgen english-festival <cmudict-0.4.out>        <out.gz>
//   dictgen swedish          <lexicon.tsv> <map.tsv>  <out.gz>
//   dictgen empty                                     <out.gz>
//
// Each reader sits beside the others; a new source is a new reader and a new
// command here. Any fault in a source stops the tool, so no word is given
// codes it should not have.

#include "DictGen.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace
{
    std::ifstream openInput (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);

        if (! in)
            throw dictgen::Error ("cannot read " + path);

        return in;
    }

    // Written beside the target and renamed, so a broken run never leaves a
    // half file that a later build would take as up to date.
    void writeOutput (const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        const auto temporary = path + ".tmp";

        {
            std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());

            if (! out)
                throw dictgen::Error ("cannot write " + temporary);
        }

        if (std::rename (temporary.c_str(), path.c_str()) != 0)
            throw dictgen::Error ("cannot replace " + path);
    }

    void finish (const std::vector<dictgen::Entry>& entries, const std::string& outPath)
    {
        const auto file = dictgen::buildDictionary (entries);
        writeOutput (outPath, dictgen::gzip (file));
        std::cout << outPath << ": " << dictgen::entryCountOf (file) << " entries\n";
    }

    int usage()
    {
        std::cerr << "usage: dictgen english-npm <index.js> <out.gz>\n"
                     "       dictgen english-festival <cmudict-0.4.out> <out.gz>\n"
                     "       dictgen swedish <lexicon.tsv> <map.tsv> <out.gz>\n"
                     "       dictgen empty <out.gz>\n";
        return 2;
    }
}

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    try
    {
        if (args.size() == 3 && args[0] == "english-npm")
        {
            auto in = openInput (args[1]);
            finish (dictgen::readCmuNpm (in), args[2]);
        }
        else if (args.size() == 3 && args[0] == "english-festival")
        {
            auto in = openInput (args[1]);
            finish (dictgen::readCmuFestival (in), args[2]);
        }
        else if (args.size() == 4 && args[0] == "swedish")
        {
            auto mapIn = openInput (args[2]);
            const auto map = dictgen::readSymbolMap (mapIn);
            auto in = openInput (args[1]);
            finish (dictgen::readSwedishLexicon (in, map), args[3]);
        }
        else if (args.size() == 2 && args[0] == "empty")
        {
            finish ({}, args[1]);
        }
        else
        {
            return usage();
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "dictgen: " << e.what() << "\n";
        return 1;
    }

    return 0;
}
