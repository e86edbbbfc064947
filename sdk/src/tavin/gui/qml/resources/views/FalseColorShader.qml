// An infrared picture in false colour: the red channel mapped through the
// jet scale over the range of interest, or shown grey.
import QtQuick 2.12

ShaderEffect {
    id: shader

    property var src: null
    property FalseColorSettings settings: FalseColorSettings {}

    readonly property real minRange: settings && settings.irRange && settings.irRange.length > 0
                                     && isFinite(settings.irRange[0]) ? settings.irRange[0] : 0
    readonly property real maxRange: settings && settings.irRange && settings.irRange.length > 1
                                     && isFinite(settings.irRange[1]) ? settings.irRange[1] : 1
    readonly property bool blackHot: !!settings && settings.blackHot
    readonly property bool useFalseColoring: !!settings && settings.useFalseColoring

    width: src ? src.implicitWidth : 0
    height: src ? src.implicitHeight : 0
    layer.enabled: true
    layer.format: ShaderEffectSource.RGBA
    layer.smooth: true
    smooth: true

    fragmentShader: "
        varying highp vec2 qt_TexCoord0;
        uniform sampler2D src;
        uniform lowp float qt_Opacity;
        uniform highp float minRange;
        uniform highp float maxRange;
        uniform bool blackHot;
        uniform bool useFalseColoring;
        void main() {
            highp float v = texture2D(src, qt_TexCoord0).r;
            if (blackHot)
                v = clamp(1.0 - v, 0.0, 1.0);
            if (!useFalseColoring) {
                gl_FragColor = vec4(v, v, v, 1.0) * qt_Opacity;
                return;
            }
            // An empty range would divide by zero: everything above it is hot.
            highp float width = maxRange - minRange;
            highp float n = width > 0.0 ? (clamp(v, minRange, maxRange) - minRange) / width
                                        : (v >= maxRange ? 1.0 : 0.0);
            highp vec3 jet = vec3(min(4.0 * n - 1.5, -4.0 * n + 4.5),
                                  min(4.0 * n - 0.5, -4.0 * n + 3.5),
                                  min(4.0 * n + 0.5, -4.0 * n + 2.5));
            gl_FragColor = vec4(clamp(jet, 0.0, 1.0), 1.0) * qt_Opacity;
        }"
}
