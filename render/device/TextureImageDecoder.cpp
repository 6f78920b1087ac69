/*
 * Decodes texture file bytes into an image in memory and makes an immutable device texture and
 * shader view from it. Decode runs the file decoder under m_limits and passes the result to
 * CreateFromImage, which can also be called alone with an image decoded elsewhere.
 */
#include "render/device/TextureImageDecoder.h"

#include "platform/image/ImageFile.h"
#include "render/device/TextureFormat.h"

#include <vector>

bool CTextureImageDecoder::Decode(gpu::CDevice& gpu, const uint8_t* bytes, uint32_t size, uint32_t skipMips,
                                  STextureImage& image, std::string& reason)
{
    // Cleared first, so a failed decode does not leave an earlier texture in the result.
    image = STextureImage();
    image::SImage decoded;
    if (image::DecodeImageFile(bytes, size, skipMips, m_limits, decoded, reason) == image::EImageKind::None)
        return false;
    if (!CreateFromImage(gpu, decoded, image))
    {
        // This reason also covers an image whose format has no code or that has no subresources.
        reason = "the device refused its texture";
        return false;
    }
    return true;
}

bool CTextureImageDecoder::CreateFromImage(gpu::CDevice& gpu, const image::SImage& decoded, STextureImage& image)
{
    image = STextureImage();
    const uint8_t code = ETextureFormat::FromStorageFormat(decoded.format);
    if (code == ETextureFormat::UNKNOWN || decoded.subresources.empty())
        return false;
    gpu::TextureDesc desc;
    desc.width = decoded.width;
    desc.height = decoded.height;
    desc.mipLevels = decoded.mipCount;
    desc.arraySize = decoded.arraySize;
    desc.cube = decoded.cube;
    desc.format = decoded.format;
    desc.usage = gpu::Usage::Immutable;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    std::vector<gpu::SubresourceData> initial(decoded.subresources.size());
    for (size_t i = 0; i < initial.size(); ++i)
    {
        const image::SSubresource& sub = decoded.subresources[i];
        // Offsets count from the start of the decoded data; one entry per subresource keeps the
        // decoder's order.
        initial[i].data = decoded.Data() + sub.offset;
        initial[i].rowPitch = sub.rowPitch;
        initial[i].size = sub.size;
    }
    image.texture = gpu.CreateTexture2D(desc, initial);
    if (!image.texture)
        return false;
    gpu::ShaderResourceViewDesc view;
    view.format = ETextureFormat::GetDXGIFormats(code).shaderView;
    view.dimension = decoded.cube ? gpu::ViewDimension::TextureCube : gpu::ViewDimension::Texture2D;
    image.view = gpu.CreateShaderResourceView(image.texture, &view);
    if (!image.view)
    {
        // A texture without its view is given back, so failure leaves no half-made image.
        gpu.ReleaseAndClear(image.texture);
        return false;
    }
    image.byteSize = decoded.ByteSize();
    return true;
}
