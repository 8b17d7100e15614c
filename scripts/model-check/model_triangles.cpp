// Loads each model file named on the command line into a free form, as the game does, and prints
// "<file>: <triangles> triangles", or "<file>:<line>: error: <message>" (the line only where the format has
// lines) when the file is refused. The exit code is the number of refused files. Used by check-models.sh to
// compare the engine's readers with a second reader on files written by other programs.
#include "GLFileOBJ.h"
#include "GLMaterial.h"
#include "GLVectorFileObjects.h"
#include "VAVodadInit.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    InitVAVodad();
    int refused = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string fileName = argv[i];
        TGLMaterialLibrary library(nullptr);
        // Material files and pictures are looked up beside the model, and a missing picture is no error.
        library.SetTexturePaths(std::filesystem::path(fileName).parent_path().string());
        TGLFreeForm mesh(nullptr);
        mesh.SetMaterialLibrary(&library);
        mesh.SetIgnoreMissingTextures(true);
        try {
            mesh.LoadFromFile(fileName);
            std::printf("%s: %d triangles\n", fileName.c_str(), mesh.MeshObjects()->TriangleCount());
        } catch (const EGLOBJFileError& e) {
            std::printf("%s:%d: error: %s\n", fileName.c_str(), e.LineNo(), e.Message().c_str());
            ++refused;
        } catch (const Exception& e) {
            std::printf("%s: error: %s\n", fileName.c_str(), e.Message().c_str());
            ++refused;
        }
    }
    return refused;
}
