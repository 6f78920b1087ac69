/*
 * Builds the text description of a water geometry with one mesh and one chunk from its counts and
 * material name. The bounds line is formatted once and then pasted into both the mesh and the
 * chunk section.
 */
#include "resources/GeometryMetaText.h"

String FormatWaterMetaText(uint32_t vertexCount, uint32_t indexCount, uint32_t triangleCount,
                           const String& materialName)
{
    String bounds = String::Format("Bounds = ( %.6f, %.6f, %.6f )( %.6f, %.6f, %.6f )\r\n", -500.0, -500.0, -5.0,
                                   500.0, 500.0, 5.0);
    // Each bare %s takes the bounds line, which already ends in CR LF, so no line break follows it
    // here. The arguments must stay in the order of the placeholders.
    return String::Format("[Geometry]\r\n"
                          "Meshes = 1\r\n"
                          "Vertices = %d\r\n"
                          "Indices = %d\r\n"
                          "VertexFormat = 1\r\n"
                          "[Mesh]\r\n"
                          "Name = \"Mesh01\"\r\n"
                          "ChunkStart = 0\r\n"
                          "ChunkCount = 1\r\n"
                          "ChildNum = 0\r\n"
                          "%s"
                          "[Chunk]\r\n"
                          "BaseIndex = 0\r\n"
                          "StartIndex = 0\r\n"
                          "PrimCount = %d\r\n"
                          "%s"
                          "Material = \"%s\"\r\n",
                          static_cast<int>(vertexCount), static_cast<int>(indexCount), bounds.GetText(),
                          static_cast<int>(triangleCount), bounds.GetText(), materialName.GetText());
}
