#pragma once

#include "engine/scene/Component.h"

#include <cstdint>

namespace korveld
{

/// The numbers the skier simulation runs on: body, legs, pose dynamics, drag, mass and push. A component on the
/// skier template; the constructor gives the defaults and the template sets the rest (fields left at zero here are
/// template data: maximum leg lengths, turn rates, balance and pose rates, FullRotationControlSpeed, MinSteepness,
/// GroundLayer, Interpolate).
///
/// Pose values run from -1 (standing) over 0 (neutral) to +1 (the tuck, "Hocke" in the field names). Fields marked
/// "template format" are read by no simulation code; they are kept so templates round-trip.
class SkierConstants : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SkierConstants)
    std::string TypeName() const override { return "SkierConstants"; }

    /// Layers hit by the leg ground rays (empty by default).
    std::uint32_t GroundLayer = 0u;
    /// Minimum leg length a leg is reset to (with the maximum), metres.
    float LegsMinLength = 0.0f;
    /// Minimum leg length in the tuck and in the neutral pose, metres.
    float LegsMinLengthHocke = 0.6f;
    float LegsMinLengthNeutral = 0.4f;
    /// Maximum leg length in the tuck, neutral and standing up (pose below 0), metres.
    float LegsMaxLengthHocke = 0.0f;
    float LegsMaxLengthNeutral = 0.0f;
    float LegsMaxLengthBreak = 0.0f;
    /// Template format.
    float BodySpringValue = 500.0f;
    float BodyDampenValue = 100.0f;
    float BodySimMaxForce = 1000.0f;
    /// Leg spring (N/m), damper (N s/m) and force limit (N).
    float LegSpringValue = 500.0f;
    float LegDampenValue = 100.0f;
    float LegSimMaxForce = 1000.0f;
    /// Factor on a leg's downward (negative) acceleration.
    float LegNegativeAccelFactor = 0.3f;
    /// Leg rest lengths of the older balancer, metres.
    float OffsetStandingPose = 1.0f;
    float OffsetHockePose = 0.8f;
    float OffsetJumpSuppressionChange = -0.15f;
    /// Rest-length change per unit of jump suppression, in the tuck and neutral, metres.
    float OffsetJumpSuppressionHocke = -0.02f;
    float OffsetJumpSuppressionNeutral = -0.2f;
    /// Rest-length shift per unit of relative ground lean, metres.
    float OffsetLeanCorrectionFactor = 0.1f;
    /// Foot offset along the direction, standing and in the tuck, metres.
    float FootForwardStandingPose = -0.05f;
    float FootForwardHockePose = 0.1f;
    /// Template format.
    float FootForwardStretchFactor = -0.3f;
    /// Extra foot offset at the shortest and longest leg, in the tuck and neutral, metres.
    float FootForwardLegMinLengthHocke = 0.0f;
    float FootForwardLegMaxLengthHocke = -0.1f;
    float FootForwardLegMinLengthNeutral = 0.2f;
    float FootForwardLegMaxLengthNeutral = -0.1f;
    /// Template format.
    float BodyAngleFactorStandingPose = 0.0f;
    float BodyAngleFactorHockePose = 1.0f;
    float LeanInterpolationSpeed = 2.0f;
    float LegStabilityFactor = 0.2f;
    /// Share of the body lean applied to the leg frame, per pose.
    float LeanFactorHocke = 0.6f;
    float LeanFactorNeutral = 0.9f;
    float LeanFactorStanding = 0.5f;
    /// Lean-to-ground angle that counts as relative lean 1, degrees.
    float MaxLeanGroundAngle = 60.0f;
    /// Tilt of the inner leg's direction at strong lean.
    float LeanLegDistReduction = 0.2f;
    /// Smoothing of body and foot rotation per tick.
    float IKLerpSpeed = 0.1f;
    /// Smoothing of the ground-following forward axis in flight per tick.
    float GroundAdaptionLerpSpeed = 0.1f;
    /// The camera focus point uses the interpolated position.
    bool Interpolate = false;
    /// Turn rate standing (twice this after the finish), neutral and in the tuck, degrees per second.
    float MaxRotationStandingPose = 0.0f;
    float MaxRotationNeutralPose = 0.0f;
    float MaxRotationHockePose = 0.0f;
    /// Steering rate-of-change limits (per tick squared) and rate limits (per tick), standing and in the tuck.
    float MaxBalanceAccelStandingPose = 0.0f;
    float MaxBalanceAccelHockePose = 0.0f;
    float MaxBalanceSpeedStandingPose = 0.0f;
    float MaxBalanceSpeedHockePose = 0.0f;
    /// Speed from which the full turn rate is available, m/s (a template must give a positive value).
    float FullRotationControlSpeed = 0.0f;
    /// Air drag coefficient; frontal areas (m^2) standing and in the tuck; air density (kg/m^3).
    float SkierDragCoefficient = 1.4f;
    float SkierAreaStandingPose = 0.54f;
    float SkierAreaHockePose = 0.39f;
    float AirDensity = 1.15f;
    /// Template format.
    float SnowFrictionCoefficient = 0.05f;
    float IceFrictionCoefficient = 0.014f;
    float EdgeFrictionCoefficientSnow = 0.7f;
    float EdgeFrictionCoefficientIce = 0.3f;
    /// Mass of the skier and the mass carried by the leg springs, kg.
    float SkierMass = 70.0f;
    float UpperBodyMass = 30.0f;
    /// Forward-pose rate limit (per tick) and rate-of-change step (per tick squared).
    float PoseMaxInterpolationSpeed = 0.0f;
    float PoseVelocityChangeSpeed = 0.0f;
    /// Lower bound of the slope angle used for gravity along the slope, radians.
    float MinSteepness = 0.0f;
    /// Scale of the pole-push force and the push factor outside the push window.
    float PushForceFactor = 15.0f;
    float PushMinForceFactor = 0.1f;
    /// Leg rest-length change while pushing, metres.
    float OffsetPushing = -0.2f;
};

} // namespace korveld
