/*
 * Declares a convolutional model that is built from a JSON configuration and weights by create,
 * given its largest block size by prepare, and run through processMatrix. A layer returns nothing:
 * it gets the signal and the accumulator as writable views of the caller's matrices, beside a
 * read-only condition. Its temporaries come in through a Scratch reference, so the layers hold no
 * working matrices of their own.
 */
#pragma once

#include "import/nam/NamActivation.h"
#include "import/nam/NamBlockModel.h"
#include "import/nam/NamConv.h"
#include "import/nam/NamFilm.h"

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <vector>

/**
    Layer arrays of gated or plain dilated convolutions with a residual path and a skip
    accumulator, each closed by a head convolution; optionally a post-stack head, a condition
    model whose output feeds every layer, and FiLM modulations at eight places in a layer.
*/
class WaveNetModel : public NamBlockModel
{
public:
    static std::unique_ptr<WaveNetModel> create (const nlohmann::json& config, const nlohmann::json& weights,
                                                 double fileRate, int depth, bool fastTanhSwitch);

    WaveNetModel() = default;
    /* Written out because conditionModel is a unique_ptr, which rules out an implicit copy.
       createCopy depends on this constructor, so a new member must be considered here too. */
    WaveNetModel (const WaveNetModel& other);

    int getInputChannels() const noexcept override { return inputs; }
    int getOutputChannels() const noexcept override { return outputs; }
    long long getPrewarmLength() const override { return prewarmLength; }
    std::optional<long long> getReceptiveField() const override;
    std::unique_ptr<NamModel> createCopy() const override { return std::make_unique<WaveNetModel> (*this); }
    void processMatrix (const Eigen::Ref<const Eigen::MatrixXf>& input,
                        Eigen::Ref<Eigen::MatrixXf> output) override;

    enum class Gating
    {
        none,
        gated,
        blended
    };

    /** FiLM places in a layer, in the order their weights come. */
    enum FilmPlace
    {
        convPre,
        convPost,
        mixinPre,
        mixinPost,
        activationPre,
        activationPost,
        layer1x1Post,
        head1x1Post,
        /* Not a place but the count: convPre is 0 and head1x1Post is 7, so this is 8 and sizes
           Layer::films. New places go before it, and reordering them changes which weights each
           one reads. */
        filmPlaces
    };

protected:
    void prepare (int maxBlockSize) override;

private:
    struct Scratch;

    struct Layer
    {
        int channels = 0, bottleneck = 0, gates = 1, skipWidth = 0;
        Gating gating = Gating::none;
        NamActivation primary, secondary;
        NamConv conv, mixin, layer1x1, head1x1;
        bool hasLayer1x1 = true, hasHead1x1 = false;
        std::array<NamFilm, filmPlaces> films;

        void prepare (int maxBlock);
        void process (Eigen::Ref<Eigen::MatrixXf> x, const Eigen::Ref<const Eigen::MatrixXf>& condition,
                      Eigen::Ref<Eigen::MatrixXf> accumulator, Scratch& scratch);
    };

    struct LayerArray
    {
        int inputSize = 0, channels = 0, accumulatorWidth = 0, headSize = 0;
        NamConv rechannel, head;
        std::vector<Layer> layers;
    };

    struct Scratch
    {
        Eigen::MatrixXf x1, a, m, c1, u, blend, r, s;
    };

    /* Only named here; its definition must come before readArray is defined or called, since it is
       returned by value. */
    struct ArraySpec;
    static ArraySpec readArray (const nlohmann::json& config, int index, bool fastTanhSwitch);

    int inputs = 1, outputs = 1;
    long long prewarmLength = 1;
    std::vector<LayerArray> arrays;
    std::vector<NamConv> postHead;
    NamActivation postHeadActivation;
    float headScale = 1.0f;
    /* Null in a default-constructed model. */
    std::unique_ptr<NamBlockModel> conditionModel;
    int conditionSize = 1;
    bool hasUnboundedCondition = false;

    Scratch scratch;
    Eigen::MatrixXf condition, layerSignal, nextSignal, accumulator, headSignal, postSignal, postNext;
    int widestHead = 1;
};
