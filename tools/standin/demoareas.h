// The areas of the demo account, one line each. DEMO_AREA(name) is the function
// `void name(demo::State &)` in routes/<name>.cpp, which reads data/<name>.json
// and routes the area's endpoints. They are set up in this order.
DEMO_AREA(auth)           // sign-in, tokens, profile and picture, passkeys
DEMO_AREA(conversations)  // the event stream, research turns, history, feedback, staged documents
DEMO_AREA(matters)        // matters and the conversation board
DEMO_AREA(vault)          // vault documents and their content
DEMO_AREA(billing)        // usage, plan, invoices, billing details
DEMO_AREA(referrals)      // the referral code and redeeming one
DEMO_AREA(assistant)      // the skills catalog and issue reports
DEMO_AREA(announcements)  // announcements and dismissing them
DEMO_AREA(voice)          // transcription and read-aloud
