#pragma once

#include <string>

class CIwTexture;

// The PNG images embedded in the native scene file, encoded and decoded in memory.
namespace y3d {

// The texture's texels as a PNG file; empty when the texture has no texels or encoding failed.
std::string encodePng(const CIwTexture& texture);

// Decodes PNG bytes into the texture's texels (R, G, B, A). False, and the texture untouched,
// when the bytes are no PNG, cannot be decoded or declare an image too large to hold.
bool decodePng(const std::string& bytes, CIwTexture& texture);

}  // namespace y3d
