/*
 * Turns a material's packed colours into drawing state by two separate routes: direct
 * fixed-function GL calls with an optional texture, or a material object handed to SR3D.
 */
#include "model/SR3Dmaterial.h"

#include <memory>

#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

void SR3Dmaterial::setCIWmaterial(CIwMaterial*, int glTexture) const
{
    const float black[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glColor4ub(GLubyte(ambient & 0xff), GLubyte((ambient >> 8) & 0xff), GLubyte((ambient >> 16) & 0xff),
               GLubyte(ambient >> 24));
    // The colour is already set by now, so an untextured mesh still gets it; this path leaves
    // blending as it was.
    if (glTexture < 0) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, GLuint(glTexture));
    // Filters belong to the bound texture, so the bind comes first. GL's default minifying filter
    // needs mipmaps; GL_LINEAR samples a texture that has none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
}

void SR3Dmaterial::setCIWmaterial() const
{
    auto material = std::make_shared<CIwMaterial>();
    material->SetColAmbient(ambient);
    material->SetColDiffuse(diffuse);
    material->SetColEmissive(0xff080808u);
    material->SetColSpecular(specular);
    material->SetShininess(0.0f);
    SR3D::SetMaterial(material.get());
}
