// dictgen: turns a pronunciation source into a gzip-compressed BK64DICT file
// for embedding, and prints its entry count.
//
//   dictgen english-npm      <index.js>               <out.gz>
//   dictgen english-festival <cmudict-0.4.out>        <out.gz>
//   dictgen swedish          <lexicon.tsv> <map.tsv>  <out.gz>
//   dictgen swedish-words    <word list> <transcriber> <map.tsv> <out.gz>
//   dictgen empty                                     <out.gz>
//
// swedish-words runs the transcriber (espeak-ng) on the word list in parallel
// chunks, one process per core, and reads its mnemonics through the map. The
// transcriber is a build-machine tool only; nothing of it reaches the program.
//
// Each reader sits beside the others; a new source is a new reader and a new
// command here. Any fault in a source stops the tool, so no word is given
// codes it should not have.

#include "DictGen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

extern char** environ;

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

    std::vector<std::string> readLines (const std::string& path)
    {
        auto in = openInput (path);
        std::vector<std::string> lines;
        std::string line;

        while (std::getline (in, line))
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            lines.push_back (line);
        }

        return lines;
    }

    /** The transcriber's line for each word, in the order of the words. The
        words go out in one chunk per core, each its own process with its own
        input and output file; every word is a sentence of its own, so the
        transcriber reads it in isolation and writes one line for it. */
    std::vector<std::string> transcribe (const std::string& transcriber, const std::vector<std::string>& words,
                                         const std::string& workDir)
    {
        namespace fs = std::filesystem;
        fs::remove_all (workDir);
        fs::create_directories (workDir);

        const std::size_t jobs = std::clamp<std::size_t> (std::thread::hardware_concurrency(), 1, 64);
        const std::size_t chunkSize = std::max<std::size_t> (1, (words.size() + jobs - 1) / jobs);

        struct Chunk
        {
            std::size_t first, count;
            std::string input, output;
            pid_t pid = -1;
        };

        std::vector<Chunk> chunks;

        for (std::size_t first = 0; first < words.size(); first += chunkSize)
        {
            const auto name = workDir + "/chunk" + std::to_string (chunks.size());
            chunks.push_back ({ first, std::min (chunkSize, words.size() - first), name + ".txt", name + ".out" });

            std::ofstream out (chunks.back().input, std::ios::binary | std::ios::trunc);

            for (std::size_t k = first; k < first + chunks.back().count; ++k)
                out << words[k] << ".\n";

            if (! out)
                throw dictgen::Error ("cannot write " + chunks.back().input);
        }

        std::string failures;

        for (auto& chunk : chunks)
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, chunk.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

            std::vector<std::string> args { transcriber, "-v", "sv", "-q", "-x", "-f", chunk.input };
            std::vector<char*> argv;

            for (auto& a : args)
                argv.push_back (a.data());

            argv.push_back (nullptr);

            const int failed = posix_spawn (&chunk.pid, transcriber.c_str(), &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy (&actions);

            if (failed != 0)
            {
                chunk.pid = -1;
                failures = std::string (": cannot start it: ") + std::strerror (failed);
                break;
            }
        }

        // Every started process is waited for, also after a failed start.
        for (auto& chunk : chunks)
        {
            int status = 0;

            if (chunk.pid > 0
                && (waitpid (chunk.pid, &status, 0) != chunk.pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0))
                failures += " on " + chunk.input;
        }

        if (! failures.empty())
            throw dictgen::Error ("the transcriber " + transcriber + " failed" + failures);

        std::vector<std::string> lines;
        lines.reserve (words.size());

        for (const auto& chunk : chunks)
        {
            auto part = readLines (chunk.output);

            // Counted per chunk, so that a lost or extra line is caught where it happened.
            if (part.size() != chunk.count)
                throw dictgen::Error ("the transcriber gave " + std::to_string (part.size()) + " lines for the "
                                      + std::to_string (chunk.count) + " words of " + chunk.input);

            lines.insert (lines.end(), std::make_move_iterator (part.begin()), std::make_move_iterator (part.end()));
        }

        fs::remove_all (workDir);
        return lines;
    }

    int usage()
    {
        std::cerr << "usage: dictgen english-npm <index.js> <out.gz>\n"
                     "       dictgen english-festival <cmudict-0.4.out> <out.gz>\n"
                     "       dictgen swedish <lexicon.tsv> <map.tsv> <out.gz>\n"
                     "       dictgen swedish-words <word list> <transcriber> <map.tsv> <out.gz>\n"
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
        else if (args.size() == 5 && args[0] == "swedish-words")
        {
            auto mapIn = openInput (args[3]);
            const auto map = dictgen::readSymbolMap (mapIn);
            auto in = openInput (args[1]);
            const auto words = dictgen::readSwedishWordList (in);

            const auto start = std::chrono::steady_clock::now();
            const auto lines = transcribe (args[2], words, args[4] + ".chunks");
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

            const auto t = dictgen::transcribedEntries (words, lines, map);
            std::cout << args[1] << ": " << words.size() << " words transcribed in " << (int) (took.count() + 0.5)
                      << " s; " << t.otherLanguage << " read with another language's voice, left to the rules\n";
            finish (t.entries, args[4]);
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
