// The content builder: turns the sources under content/ into bundles and built-in resources.
//
//   korveld-contentbuilder --source <content folder> --out <output folder>
//
// Output: <out>/bundles/<name>_<hash> (the bundles shipped with the application) and <out>/builtin/ (built-in
// resources: "bundlelist" and "includedbundles" text assets and the copied text sources). The same sources always
// give the same bytes and therefore the same hashes.

#include "apps/contentbuilder/ContentBuilder.h"
#include "engine/core/Log.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    std::filesystem::path source, out;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--source") == 0)
            source = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
    }
    if (source.empty() || out.empty())
    {
        std::cerr << "usage: korveld-contentbuilder --source <content folder> --out <output folder>\n";
        return 2;
    }
    auto result = korveld::content::BuildContent(source, out);
    if (!result)
    {
        korveld::engine::Log::Error("content build failed: " + result.Error());
        return 1;
    }
    return 0;
}
