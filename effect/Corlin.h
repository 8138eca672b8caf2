#pragma once

#include "AudioEffectX.h"
#include "BrenntSVF.h"
#include "CExpMapper.h"
#include "CorlinPrg.h"

#include <array>
#include <atomic>

struct BrenntQuad;

// The filter effect: one stereo filter played with a single knob. Below the
// centre a low-pass sweeps 80 Hz..10 kHz, the centre passes dry, above it a
// high-pass sweeps 80 Hz..5 kHz. The knob glides sample by sample, the filters
// are retuned every 25th sample and zone changes cross-fade over 12 ms.
class Corlin : public AudioEffectX
{
public:
    explicit Corlin(audioMasterCallback audioMaster);
    ~Corlin() override;

    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    // Parameters and the program: any thread.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

    // Identity and capabilities
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstInt32 getNumMidiInputChannels() override;
    VstInt32 getNumMidiOutputChannels() override;
    VstInt32 processEvents(VstEvents* events) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override;

    // Retunes the filters to their resting cutoff, settles them and completes both fades.
    void initFilters();
    // The text of `value` for parameter `index`, not of the current value.
    void convertParameterValueToString(int index, float value, char* text);

protected:
    Mothwick::Utility::CExpMapper* lowMapper;
    Mothwick::Utility::CExpMapper* highMapper;
    CorlinPrg* programs;

    // Audio thread
    float processRate;
    VstInt32 coefCounter;
    BrenntSVF lowLeft;
    BrenntSVF lowRight;
    BrenntSVF highLeft;
    BrenntSVF highRight;

    // Parameters: written by any thread, read by the audio thread.
    std::atomic<float> drive;
    std::atomic<float> reso;
    std::atomic<float> resonance;
    std::atomic<float> knobTarget;

    // Audio thread
    float knobSmoothed;
    VstInt32 highFade;
    VstInt32 lowFade;
    std::atomic<bool> bypassed;
    VstInt32 rightChannel;
    VstInt32 fadeLength;
    VstInt32 zone;
    // Audio thread: the divergence guard fired in the last run of samples, so the
    // next run is filtered with the guard checked on every sample.
    bool filtersDiverging;
    // Audio thread: what the last coefficient update computed the filters'
    // coefficients from; they still hold them unless `valid` is false.
    struct TunedFor
    {
        bool valid;
        float knob;
        float resonance;
    } tuned;

private:
    // The four filters in the lane order of BrenntQuad.
    std::array<BrenntSVF*, 4> filterLanes() { return {&lowLeft, &lowRight, &highLeft, &highRight}; }
    void updateRate();
    // resume, initFilters and processReplacing set the arithmetic's mode and call
    // these; kept out of line so the compiler computes nothing before the mode is set.
    [[gnu::noinline]] void restart();
    [[gnu::noinline]] void settleFilters();
    [[gnu::noinline]] void processBlock(float** inputs, float** outputs, VstInt32 sampleFrames);
    // The coefficients of the update at knob position `knob`, into `next.freq` and
    // `next.damp`, which already hold the filters' coefficients: unchanged inputs
    // leave them so.
    void retune(float knob, BrenntQuad& next);
};
