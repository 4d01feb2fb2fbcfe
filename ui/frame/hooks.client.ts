import type { HandleClientError } from '@sveltejs/kit';

// The error page shows the framework's own message ("Internal Error"); the detail goes to the console.
export const handleError: HandleClientError = ({ error }) => {
	console.error(error);
};
