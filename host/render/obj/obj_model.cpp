/*
 * Flattens the shapes of an OBJ file into one interleaved position and normal list with triangle
 * indices. Corners are not shared: each triangle adds three vertices of its own, so a face without
 * normals can get a flat one. Indices count on from what the vertex list already holds, and the
 * closing test for triangles speaks for this file only when both lists arrive empty.
 */
#include "obj_model.h"

#include <tiny_obj_loader.h>

#include <cmath>

namespace gloam::render {

bool loadObjModel(const std::filesystem::path& file, std::vector<float>& vertices, std::vector<uint32_t>& indices,
                  std::string& error) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(file.string(), config)) {
        error = file.string() + ": " + (reader.Error().empty() ? "cannot be read" : reader.Error());
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
        return false;
    }
    const auto& attrib = reader.GetAttrib();
    for (const auto& shape : reader.GetShapes()) {
        const auto& idx = shape.mesh.indices;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            float p[3][3], n[3][3];
            bool hasNormals = true;
            for (int k = 0; k < 3; ++k) {
                const auto& i = idx[t + size_t(k)];
                for (int c = 0; c < 3; ++c) p[k][c] = attrib.vertices[size_t(3 * i.vertex_index + c)];
                // One corner without a normal is enough: the whole triangle then gets the flat
                // one.
                if (i.normal_index < 0) hasNormals = false;
                else
                    for (int c = 0; c < 3; ++c) n[k][c] = attrib.normals[size_t(3 * i.normal_index + c)];
            }
            if (!hasNormals) {
                const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                // Cross product of two edges, so the winding picks the side: edges (1,0,0) and
                // (0,1,0) give (0,0,1).
                float f[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
                const float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
                // A triangle without area has length 0 and keeps a zero normal instead of dividing
                // by zero.
                for (float& c : f) c = len > 0 ? c / len : 0;
                for (auto& nk : n)
                    for (int c = 0; c < 3; ++c) nk[c] = f[c];
            }
            for (int k = 0; k < 3; ++k) {
                indices.push_back(uint32_t(vertices.size() / 6));
                vertices.insert(vertices.end(), {p[k][0], p[k][1], p[k][2], n[k][0], n[k][1], n[k][2]});
            }
        }
    }
    if (indices.empty()) {
        error = file.string() + ": no triangles in the model";
        return false;
    }
    return true;
}

}  // namespace gloam::render
