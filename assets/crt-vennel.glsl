// crt-vennel: the picture as on a curved CRT monitor. Each window pixel
// mixes a few texels of the half-resolution source across (sharp pixels)
// and down (sharp scan lines), adds a wide, soft glow of the neighbourhood,
// and multiplies the result by an aperture-grille shadow mask. The work is
// done on linear light; the source and the window hold sRGB values.
//
// The program puts the version line in front of this file.

in vec2 uv;
uniform sampler2D Source; // the view, one texel per lowres position and line
uniform vec2 SourceSize;  // the source's size in texels
out vec4 FragColor;

const float hardScan = -8.0;      // scan-line sharpness
const float hardPix = -3.0;       // pixel sharpness
const float warpX = 0.031;        // horizontal curvature
const float warpY = 0.041;        // vertical curvature
const float maskDark = 0.5;       // mask level of the two dark stripes
const float maskLight = 1.5;      // mask level of the lit stripe
const float brightBoost = 1.3;    // source gain before linearising
const float hardBloomPix = -1.5;  // glow sharpness across
const float hardBloomScan = -2.0; // glow sharpness down
const float bloomAmount = 0.15;   // share of the glow

vec3 to_linear(vec3 c)
{
    return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, lessThanEqual(c, vec3(0.04045)));
}

vec3 to_srgb(vec3 c)
{
    return mix(1.055 * pow(c, vec3(0.41666)) - 0.055, 12.92 * c, lessThan(c, vec3(0.0031308)));
}

// A Gaussian-like falloff 2^(sharpness * x^2) of the distance x in texels.
float falloff(float x, float sharpness)
{
    return exp2(sharpness * x * x);
}

// Every tap is fetched and linearised once: 7 across by 5 down around the
// nearest texel. Beyond the texture's edge the border reads black.
vec3 taps[35];

vec3 tap(int across, int down)
{
    return taps[(down + 2) * 7 + across + 3];
}

// Weighted averages of one line of taps.
vec3 across3(int down, float w[5])
{
    return (tap(-1, down) * w[1] + tap(0, down) * w[2] + tap(1, down) * w[3]) / (w[1] + w[2] + w[3]);
}

vec3 across5(int down, float w[5])
{
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -2; i <= 2; i++) {
        sum += tap(i, down) * w[i + 2];
        total += w[i + 2];
    }
    return sum / total;
}

vec3 across7(int down, float w[7])
{
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = -3; i <= 3; i++) {
        sum += tap(i, down) * w[i + 3];
        total += w[i + 3];
    }
    return sum / total;
}

vec3 shadow_mask(vec2 position)
{
    float m = fract((floor(position.x) + 3.0 * floor(position.y / 2.0)) * 0.166666666);
    vec3 mask = vec3(maskDark);
    if (m < 0.333)
        mask.r = maskLight;
    else if (m < 0.666)
        mask.g = maskLight;
    else
        mask.b = maskLight;
    return mask;
}

void main()
{
    // The tube's curvature: each axis bends with the square of the other.
    vec2 p = uv * 2.0 - 1.0;
    p = vec2(p.x * (1.0 + p.y * p.y * warpX), p.y * (1.0 + p.x * p.x * warpY));
    vec2 pos = p * 0.5 + 0.5;

    vec2 t = pos * SourceSize;
    vec2 cell = floor(t);
    vec2 d = 0.5 - (t - cell);

    for (int down = -2; down <= 2; down++)
        for (int across = -3; across <= 3; across++) {
            vec2 at = (cell + vec2(across, down) + 0.5) / SourceSize;
            taps[(down + 2) * 7 + across + 3] = to_linear(brightBoost * texture(Source, at).rgb);
        }

    float pix[5];
    for (int i = -2; i <= 2; i++)
        pix[i + 2] = falloff(d.x + float(i), hardPix);
    float bloomPix[7];
    for (int i = -3; i <= 3; i++)
        bloomPix[i + 3] = falloff(d.x + float(i), hardBloomPix);
    float scan[3];
    for (int i = -1; i <= 1; i++)
        scan[i + 1] = falloff(d.y + float(i), hardScan);
    float bloomScan[5];
    for (int i = -2; i <= 2; i++)
        bloomScan[i + 2] = falloff(d.y + float(i), hardBloomScan);

    vec3 colour = across3(-1, pix) * scan[0] + across5(0, pix) * scan[1] + across3(1, pix) * scan[2];
    colour += bloomAmount * (across5(-2, pix) * bloomScan[0] + across7(-1, bloomPix) * bloomScan[1] +
                             across7(0, bloomPix) * bloomScan[2] + across7(1, bloomPix) * bloomScan[3] +
                             across5(2, pix) * bloomScan[4]);

    colour *= shadow_mask(gl_FragCoord.xy * 1.000001);
    FragColor = vec4(to_srgb(colour), 1.0);
}
