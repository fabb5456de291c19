// Starts z80model --dap for each debug session of type "z80model": the
// simulator and the protocol are all in z80model, nothing is bundled here.
'use strict';
const vscode = require('vscode');

function activate(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('z80model', {
      createDebugAdapterDescriptor() {
        const command = vscode.workspace.getConfiguration('z80model').get('path') || 'z80model';
        return new vscode.DebugAdapterExecutable(command, ['--dap']);
      },
    }));
}

function deactivate() {}

module.exports = { activate, deactivate };
